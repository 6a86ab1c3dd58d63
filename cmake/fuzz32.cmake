# The decoder's fuzzer again as a 32-bit program. With a 32-bit machine word the decoder's fast
# loop takes another form (a smaller bit buffer, refilled before the distance code and again
# before its extra bits), which the host's 64-bit fuzzers never run. Where clang cannot build a
# 32-bit libFuzzer program, the test is still registered and reports itself skipped with why.
include(CheckCXXSourceCompiles)
# A failed check is made again at each configure, so that the libraries once installed count.
if(NOT SFX_CAN_FUZZ_32)
  unset(SFX_CAN_FUZZ_32 CACHE)
endif()
set(CMAKE_REQUIRED_FLAGS "-m32")
set(CMAKE_REQUIRED_LINK_OPTIONS -m32 -fsanitize=fuzzer,address,undefined)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <stddef.h>
#include <vector>
static_assert(sizeof(void*) == 4, "a 32-bit program");
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<unsigned char> copy(data, data + size);
  return copy.size() > size;
}
]] SFX_CAN_FUZZ_32)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)

set(runner "${CMAKE_SOURCE_DIR}/tests/fuzz/run_32bit.sh")
if(SFX_CAN_FUZZ_32)
  add_library(sfxdecode32 STATIC ${DECODE_SOURCES})
  target_include_directories(sfxdecode32 PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(sfxdecode32 PUBLIC -m32)
  target_link_options(sfxdecode32 PUBLIC -m32)
  add_executable(inflate_fuzzer32 "${CMAKE_SOURCE_DIR}/tests/fuzz/inflate_fuzzer.cpp")
  target_compile_options(inflate_fuzzer32 PRIVATE -fsanitize=fuzzer)
  target_link_options(inflate_fuzzer32 PRIVATE -fsanitize=fuzzer)
  # The fuzzer refuses to build unless it really is the 32-bit program.
  target_compile_definitions(inflate_fuzzer32 PRIVATE FUZZ_WORD_BITS=32)
  target_link_libraries(inflate_fuzzer32 PRIVATE sfxdecode32)
  # The 64-bit decoder fuzzer's corpus and limits; what it finds goes to a folder of its own.
  set(found "${CMAKE_BINARY_DIR}/fuzz-found/inflate_fuzzer32")
  file(MAKE_DIRECTORY "${found}")
  add_test(NAME fuzz.inflate_fuzzer32
    COMMAND bash "${runner}" fuzz.inflate_fuzzer32 $<TARGET_FILE:inflate_fuzzer32>
            ${FUZZ_LIMITS} "${found}" "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/inflate_fuzzer")
else()
  add_test(NAME fuzz.inflate_fuzzer32
    COMMAND bash "${runner}" fuzz.inflate_fuzzer32 --skip
            "clang cannot build a 32-bit libFuzzer program here (on Debian amd64 it needs libc6-dev-i386, lib32stdc++-12-dev and the i386 runtimes in libclang-rt-14-dev; scripts/deps.sh installs them)")
endif()
set_tests_properties(fuzz.inflate_fuzzer32 PROPERTIES SKIP_RETURN_CODE 77)
# How the runner tells a machine that cannot run the fuzzer from a fuzzer that failed.
add_test(NAME fuzz.run_32bit_decision COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/check_run_32bit.sh")
