# The host build: the portable core over platform/host, its tests, and the build-machine tools.
option(SFX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SFX_FUZZ "Build the libFuzzer targets (clang)" OFF)
# A warning stops the build, so none is left standing for the next reader to wade through.
add_compile_options(-Wall -Wextra -Werror -g)
if(SFX_SANITIZE OR SFX_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SFX_FUZZ)
  # Coverage for the whole core, not only the fuzzers' own files.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(ZLIB REQUIRED)

# The resource packer runs on the build machine and feeds both builds.
file(GLOB PACKER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/pack_resources/*.cpp")
add_executable(pack_resources ${PACKER_SOURCES})
target_link_libraries(pack_resources PRIVATE ZLIB::ZLIB)
find_library(ZOPFLI_LIBRARY zopfli)
if(ZOPFLI_LIBRARY)
  target_compile_definitions(pack_resources PRIVATE HAVE_ZOPFLI=1)
  target_link_libraries(pack_resources PRIVATE ${ZOPFLI_LIBRARY})
endif()
add_custom_command(OUTPUT "${PACKED_SOURCE}"
  COMMAND pack_resources ${RESOURCE_INPUTS} "${PACKED_SOURCE}"
  DEPENDS pack_resources ${RESOURCE_INPUTS}
  COMMENT "Packing message texts and dialog templates")

# The stub's entry point is the Windows program's own.
list(REMOVE_ITEM CORE_SOURCES "${CMAKE_SOURCE_DIR}/app/win32_entry.cpp")
add_library(sfxdecode STATIC ${DECODE_SOURCES})
target_include_directories(sfxdecode PUBLIC "${CMAKE_SOURCE_DIR}")
target_compile_definitions(sfxdecode PRIVATE DECODER_CLONES=1)
# The host's POSIX calls, the same for every program over the core. The machine under them
# (platform/host/machine.h) each program links for itself: unsfx the real one, the tests and
# fuzzers the one their script plays (sfxscript), so that unsfx carries nothing scripted.
file(GLOB HOST_PLATFORM_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/platform/host/*.cpp")
add_library(sfxhost STATIC ${HOST_PLATFORM_SOURCES})
target_include_directories(sfxhost PUBLIC "${CMAKE_SOURCE_DIR}")
# Objects rather than an archive: the host's calls need the machine's wherever it comes in a link.
file(GLOB HOST_MACHINE_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/platform/host/machine/*.cpp")
add_library(sfxhostmachine OBJECT ${HOST_MACHINE_SOURCES})
target_include_directories(sfxhostmachine PUBLIC "${CMAKE_SOURCE_DIR}")
# The core without a user interface or a machine: each program over it brings its own (the
# tests' script, unsfx's terminal and the real machine).
add_library(sfxcore STATIC ${CORE_SOURCES} "${PACKED_SOURCE}")
target_link_libraries(sfxcore PUBLIC sfxdecode sfxhost)

# Build-machine tools.
add_executable(stamp_entry "${CMAKE_SOURCE_DIR}/tools/stamp_entry.cpp")
add_executable(trim_stub "${CMAKE_SOURCE_DIR}/tools/trim_stub.cpp")
target_include_directories(trim_stub PRIVATE "${CMAKE_SOURCE_DIR}")   # base/image_format.h
# What both tools read and write alike: the code pages and the record's code page.
file(GLOB TOOLS_COMMON_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/common/*.cpp")
add_library(sfxtools STATIC ${TOOLS_COMMON_SOURCES})
target_include_directories(sfxtools PUBLIC "${CMAKE_SOURCE_DIR}")
file(GLOB_RECURSE MKSFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/mksfx/*.cpp")
if(MKSFX_SOURCES)
  # The builder's parts are a library of their own, so that a fuzzer can take the ones it
  # drives; the command line alone makes the program.
  list(REMOVE_ITEM MKSFX_SOURCES "${CMAKE_SOURCE_DIR}/tools/mksfx/main.cpp")
  add_library(mksfxparts STATIC ${MKSFX_SOURCES})
  target_include_directories(mksfxparts PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(mksfxparts PUBLIC sfxtools ZLIB::ZLIB)
  find_library(DEFLATE_LIBRARY deflate)
  if(DEFLATE_LIBRARY)
    target_compile_definitions(mksfxparts PRIVATE HAVE_LIBDEFLATE=1)
    target_link_libraries(mksfxparts PUBLIC ${DEFLATE_LIBRARY})
  endif()
  if(ZOPFLI_LIBRARY)
    target_compile_definitions(mksfxparts PRIVATE HAVE_ZOPFLI=1)
    target_link_libraries(mksfxparts PUBLIC ${ZOPFLI_LIBRARY})
  endif()
  add_executable(mksfx "${CMAKE_SOURCE_DIR}/tools/mksfx/main.cpp")
  target_link_libraries(mksfx PRIVATE mksfxparts)
endif()
file(GLOB UNSFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/unsfx/*.cpp")
if(UNSFX_SOURCES)
  add_executable(unsfx ${UNSFX_SOURCES})
  target_include_directories(unsfx PRIVATE "${CMAKE_BINARY_DIR}/generated")
  # The code pages turn the image's names into UTF-8.
  target_link_libraries(unsfx PRIVATE sfxcore sfxhostmachine sfxtools)
endif()

if(NOT SFX_SANITIZE AND NOT SFX_FUZZ)
  include(cmake/bench.cmake)
endif()
include(cmake/install.cmake)
include(cmake/package.cmake)

enable_testing()
include(cmake/tests.cmake)
