# Unit tests (host), fuzz targets (clang) and the end-to-end tests under Wine.
find_package(GTest REQUIRED)
# The tests' script: their user interface (boxes answered from a queue, the run's calls
# recorded) and the machine their script plays under the host's calls (drives, a disk that
# fills up, counted memory), in place of the real one that unsfx links.
file(GLOB SCRIPT_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/script/*.cpp"
     "${CMAKE_SOURCE_DIR}/tests/host_machine/*.cpp")
add_library(sfxscript OBJECT ${SCRIPT_SOURCES})
target_link_libraries(sfxscript PUBLIC sfxcore)
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*.cpp")
if(UNIT_SOURCES AND NOT SFX_FUZZ)
  add_executable(unit_tests ${UNIT_SOURCES})
  target_link_libraries(unit_tests PRIVATE sfxscript GTest::gtest GTest::gtest_main ZLIB::ZLIB)
  # The builder's rooms, for the tests that give them inputs directly rather than through mksfx.
  target_link_libraries(unit_tests PRIVATE mksfxparts)
  # The stub's formatting, built for the host under another name with the system's formatter
  # standing in, so that the tests run it beside the host's.
  add_library(stub_format OBJECT "${CMAKE_SOURCE_DIR}/platform/win32/format.cpp")
  target_include_directories(stub_format PRIVATE
    "${CMAKE_SOURCE_DIR}/tests/unit/win32_stand_in" "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(stub_format PRIVATE FormatText=StubFormatText)
  target_link_libraries(unit_tests PRIVATE stub_format)
  # The stub's \\?\ path forming is pure: the tests run it as the stub has it.
  target_sources(unit_tests PRIVATE "${CMAKE_SOURCE_DIR}/platform/win32/extended_path.cpp")
  target_compile_definitions(unit_tests PRIVATE
    SOURCE_DIR="${CMAKE_SOURCE_DIR}" BIN_DIR="${BIN_DIR}")
  include(GoogleTest)
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

if(SFX_FUZZ)
  # Every fuzzer runs for the same time with the same limits.
  set(FUZZ_LIMITS -max_total_time=30 -timeout=10 -rss_limit_mb=2048)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzzer.cpp")
  foreach(source ${FUZZ_SOURCES})
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # The decoder's fuzzer takes the decoder alone, the resource reader's the builder's parts;
    # the others the whole core.
    if(name STREQUAL "inflate_fuzzer")
      target_link_libraries(${name} PRIVATE sfxdecode)
    elseif(name STREQUAL "resource_fuzzer")
      target_link_libraries(${name} PRIVATE mksfxparts)
    else()
      target_link_libraries(${name} PRIVATE sfxscript)
    endif()
    # New inputs go to the first folder, in the build; the checked-in corpus is only read.
    set(found "${CMAKE_BINARY_DIR}/fuzz-found/${name}")
    file(MAKE_DIRECTORY "${found}")
    add_test(NAME fuzz.${name}
      COMMAND ${name} ${FUZZ_LIMITS} "${found}" "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  endforeach()
  include("${CMAKE_SOURCE_DIR}/cmake/fuzz32.cmake")
endif()

# End-to-end: every tests/e2e/*.sh runs the real stub under Wine, once for each architecture
# (they need the win32 and win64 builds). First e2eNN.route decides how that architecture runs
# here: natively, emulated (32-bit programs where the kernel refuses them, several times
# slower) or not at all, when the route and every suite exit 77 and show as skipped with why.
option(SFX_E2E "Register the Wine end-to-end tests" ON)
if(SFX_E2E)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/test_*.sh")
  # How the harness decides a route, with stand-in loaders: no Wine runs.
  add_test(NAME e2e.route_decision COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/check_route.sh")
  set_tests_properties(e2e.route_decision PROPERTIES TIMEOUT 300)
  foreach(arch 32 64)
    if(arch STREQUAL 64)
      set(suffix 64)
    else()
      set(suffix "")
    endif()
    # The built stub itself: format, size budget, imports, stamped entry point, no ZIP signatures.
    add_test(NAME stub.checks${arch} COMMAND Python3::Interpreter
             "${CMAKE_SOURCE_DIR}/tests/stub/check_stub.py" "${BIN_DIR}/sfxstub${suffix}.exe")
    set(environment "SFX_ROOT=${CMAKE_SOURCE_DIR};SFX_BIN=${BIN_DIR};SFX_ARCH=${arch}")
    # Making a prefix takes about 20 s natively and a few minutes emulated on a busy machine.
    add_test(NAME e2e${arch}.route COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/route.sh")
    set_tests_properties(e2e${arch}.route PROPERTIES TIMEOUT 1800 RESOURCE_LOCK wine${arch}
      SKIP_RETURN_CODE 77 FIXTURES_SETUP wine${arch} ENVIRONMENT "${environment}")
    # The harness scales its own waits and limits to the route and the machine's load; these
    # only stop a test that hangs beyond them all.
    if(arch STREQUAL 32)
      set(limit 3600)
    else()
      set(limit 1800)
    endif()
    foreach(script ${E2E_SCRIPTS})
      get_filename_component(name "${script}" NAME_WE)
      add_test(NAME e2e${arch}.${name} COMMAND bash "${script}")
      set_tests_properties(e2e${arch}.${name} PROPERTIES TIMEOUT ${limit} RESOURCE_LOCK wine${arch}
        SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine${arch} ENVIRONMENT "${environment}")
    endforeach()
  endforeach()
endif()

# The tools as a user and a packager meet them: command-line conventions, the install rules,
# man pages and completions, the Debian package. They install the stubs, so only the build
# that sits beside them registers them.
if(NOT SFX_SANITIZE AND NOT SFX_FUZZ)
  file(GLOB TOOL_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/tools/test_*.sh"
       "${CMAKE_SOURCE_DIR}/tests/tools/test_*.py")
  foreach(script ${TOOL_TESTS})
    string(REGEX REPLACE "^.*/test_(.*)\\.(sh|py)$" "\\1" name "${script}")
    if(script MATCHES "\\.py$")
      add_test(NAME tools.${name} COMMAND "${Python3_EXECUTABLE}" "${script}")
    else()
      add_test(NAME tools.${name} COMMAND bash "${script}")
    endif()
    set_tests_properties(tools.${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "SFX_ROOT=${CMAKE_SOURCE_DIR};SFX_BUILD=${CMAKE_BINARY_DIR};SFX_BIN=${BIN_DIR}")
  endforeach()
endif()
