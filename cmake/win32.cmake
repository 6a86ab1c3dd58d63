# The product: a GUI executable with its own entry point and no C runtime, for 32-bit Windows
# (PE32, the default stub) or for 64-bit Windows (PE32+, for systems without the 32-bit
# subsystem). Every kilobyte counts, so the stub is built for size and stripped.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(ARCH_SUFFIX 64)
else()
  set(ARCH_SUFFIX "")
endif()
# Every program of this build, the test helpers too, is held to the same warnings, and a
# warning stops the build. The stub's code is generated at the link (link-time optimisation),
# so its link takes them as well.
set(SFX_WARNINGS -Wall -Wextra -Werror)
add_compile_options(${SFX_WARNINGS})
set(HOST_TOOLS_DIR "${CMAKE_SOURCE_DIR}/build/bin" CACHE PATH "Where the host build put pack_resources, trim_stub and stamp_entry")

add_custom_command(OUTPUT "${PACKED_SOURCE}"
  COMMAND "${HOST_TOOLS_DIR}/pack_resources" ${RESOURCE_INPUTS} "${PACKED_SOURCE}"
  DEPENDS ${RESOURCE_INPUTS} "${HOST_TOOLS_DIR}/pack_resources"
  COMMENT "Packing message texts and dialog templates")

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/platform/win32/*.cpp"
  "${CMAKE_SOURCE_DIR}/ui/*.cpp")
# What an installer does after extraction (start a program and wait, a temporary folder) is a
# library of its own: the linker takes it, with the system calls it imports, only when the stub
# calls it. Linked as loose objects, its imports would stay even where link-time optimisation
# drops its code. Fat objects give the archive its symbol index without the compiler's plugin.
set(INSTALLER_PLATFORM_SOURCES
  "${CMAKE_SOURCE_DIR}/platform/win32/programs.cpp"
  "${CMAKE_SOURCE_DIR}/platform/win32/temporary_folder.cpp"
  "${CMAKE_SOURCE_DIR}/platform/win32/folder_text.cpp")
list(REMOVE_ITEM WIN32_SOURCES ${INSTALLER_PLATFORM_SOURCES})
add_library(installer_platform STATIC ${INSTALLER_PLATFORM_SOURCES})
target_include_directories(installer_platform PRIVATE "${CMAKE_SOURCE_DIR}")
add_executable(sfxstub WIN32 ${CORE_SOURCES} ${DECODE_SOURCES} ${WIN32_SOURCES} "${PACKED_SOURCE}")
set_target_properties(sfxstub PROPERTIES OUTPUT_NAME sfxstub${ARCH_SUFFIX})
target_include_directories(sfxstub PRIVATE "${CMAKE_SOURCE_DIR}")
include("${CMAKE_SOURCE_DIR}/cmake/stub_options.cmake")
if(ARCH_SUFFIX)
  stub_code_options(STUB_CODE_OPTIONS 64)
  # The entry symbol carries no decoration.
  set(STUB_ENTRY SfxEntry)
else()
  stub_code_options(STUB_CODE_OPTIONS 32)
  set(STUB_ENTRY _SfxEntry@0)
endif()
target_compile_options(sfxstub PRIVATE ${STUB_CODE_OPTIONS})
target_compile_options(installer_platform PRIVATE ${STUB_CODE_OPTIONS} -ffat-lto-objects)
# The stub's own linker script lays out its sections (see stub.ld.in).
set(STUB_LINKER_SCRIPT "${CMAKE_BINARY_DIR}/stub.ld")
configure_file("${CMAKE_SOURCE_DIR}/cmake/stub.ld.in" "${STUB_LINKER_SCRIPT}" @ONLY)
target_link_options(sfxstub PRIVATE ${STUB_CODE_OPTIONS} ${SFX_WARNINGS}
  -nostdlib -nostartfiles -s -Wl,--gc-sections -Wl,-e,${STUB_ENTRY} "-Wl,-T,${STUB_LINKER_SCRIPT}"
  -Wl,--subsystem,windows -Wl,--disable-reloc-section
  -Wl,--no-insert-timestamp)
set_property(TARGET sfxstub APPEND PROPERTY LINK_DEPENDS "${STUB_LINKER_SCRIPT}")
target_link_libraries(sfxstub PRIVATE installer_platform kernel32 user32 gdi32 advapi32 -lgcc)
# Headers in one 512-byte block of the file rather than two (see tools/trim_stub.cpp), then
# the linked entry point stored in SfxConfig, where the start-up check expects it.
add_custom_command(TARGET sfxstub POST_BUILD
  COMMAND "${HOST_TOOLS_DIR}/trim_stub" "$<TARGET_FILE:sfxstub>"
  COMMAND "${HOST_TOOLS_DIR}/stamp_entry" "$<TARGET_FILE:sfxstub>"
  COMMENT "Trimming the headers and stamping the entry point into the configuration record")

# The end-to-end test driver and the archive-manager stand-in: ordinary Win32 programs.
file(GLOB DRIVER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/driver/*.c")
if(DRIVER_SOURCES)
  add_executable(sfxdriver ${DRIVER_SOURCES})
  set_target_properties(sfxdriver PROPERTIES OUTPUT_NAME sfxdriver${ARCH_SUFFIX})
  # wmain: the arguments in UTF-16, as the system holds them.
  target_link_options(sfxdriver PRIVATE -static -mconsole -municode)
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/tests/e2e/recorder.c")
  add_executable(recorder WIN32 "${CMAKE_SOURCE_DIR}/tests/e2e/recorder.c")
  set_target_properties(recorder PROPERTIES OUTPUT_NAME recorder${ARCH_SUFFIX})
  target_link_options(recorder PRIVATE -static)
endif()
# The setup program an installer-mode self-extractor runs: records what it was given.
if(EXISTS "${CMAKE_SOURCE_DIR}/tests/e2e/setup_probe.c")
  add_executable(setup_probe WIN32 "${CMAKE_SOURCE_DIR}/tests/e2e/setup_probe.c")
  set_target_properties(setup_probe PROPERTIES OUTPUT_NAME setup_probe${ARCH_SUFFIX})
  target_link_options(setup_probe PRIVATE -static)
endif()
# A DLL left beside a self-extractor under a system DLL's name: it records each process that
# loads it.
if(EXISTS "${CMAKE_SOURCE_DIR}/tests/e2e/planted_dll.c")
  add_library(planted_dll SHARED "${CMAKE_SOURCE_DIR}/tests/e2e/planted_dll.c")
  set_target_properties(planted_dll PROPERTIES OUTPUT_NAME planted_dll${ARCH_SUFFIX} PREFIX "")
  target_link_options(planted_dll PRIVATE -static)
endif()

# The builder for Windows users, when the cross zlib is there: one, from the 32-bit build,
# which runs on both kinds of Windows and makes both kinds of self-extractor.
find_package(ZLIB)
file(GLOB_RECURSE MKSFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/mksfx/*.cpp")
if(ZLIB_FOUND AND MKSFX_SOURCES AND NOT ARCH_SUFFIX)
  file(GLOB TOOLS_COMMON_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/common/*.cpp")
  add_executable(mksfx ${MKSFX_SOURCES} ${TOOLS_COMMON_SOURCES})
  target_include_directories(mksfx PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(mksfx PRIVATE ZLIB::ZLIB)
  target_link_options(mksfx PRIVATE -static -static-libgcc -static-libstdc++)
endif()

# The decoder benchmark's Windows twin: the decoder built with this stub's own code options,
# the harness as ordinary code, zlib the contender; run under Wine where the machine runs this
# architecture natively (see bench/README.md). Not part of `all`.
if(ZLIB_FOUND)
  add_library(sfxdecode_stub STATIC EXCLUDE_FROM_ALL ${DECODE_SOURCES})
  target_include_directories(sfxdecode_stub PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(sfxdecode_stub PRIVATE ${STUB_CODE_OPTIONS})
  if(ARCH_SUFFIX)
    set(BENCH_BITS 64)
  else()
    set(BENCH_BITS 32)
  endif()
  add_executable(inflate_bench_stub EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/bench/inflate_bench.cpp")
  set_target_properties(inflate_bench_stub PROPERTIES OUTPUT_NAME inflate_bench_stub${BENCH_BITS})
  target_compile_options(inflate_bench_stub PRIVATE -O2)
  target_compile_definitions(inflate_bench_stub PRIVATE
    "BENCH_BUILD=\"decoder built with the ${BENCH_BITS}-bit stub's code options, under Wine\"")
  target_link_libraries(inflate_bench_stub PRIVATE sfxdecode_stub ZLIB::ZLIB)
  # The decoder's code is generated at link time, so the link takes the stub's options too.
  target_link_options(inflate_bench_stub PRIVATE ${STUB_CODE_OPTIONS} -static)
endif()
