# The decoder benchmark, twice: over the host's decoder library (what unsfx runs) and over the
# decoder built with the stub's own code options, natively for the 64-bit stub's options (the
# 32-bit stub's take a 32-bit machine). The harness itself is ordinary host code. Not part of
# `all`: `cmake --build --preset host --target inflate_bench inflate_bench_stub64`.
include("${CMAKE_SOURCE_DIR}/cmake/stub_options.cmake")
find_library(BENCH_DEFLATE_LIBRARY deflate)
if(BENCH_DEFLATE_LIBRARY)
  set(BENCH_SOURCE "${CMAKE_SOURCE_DIR}/bench/inflate_bench.cpp")
  add_executable(inflate_bench EXCLUDE_FROM_ALL "${BENCH_SOURCE}")
  target_compile_definitions(inflate_bench PRIVATE "BENCH_BUILD=\"host build (-O2)\"")
  target_link_libraries(inflate_bench PRIVATE sfxdecode ZLIB::ZLIB ${BENCH_DEFLATE_LIBRARY})

  stub_code_options(BENCH_STUB_OPTIONS 64)
  add_library(sfxdecode_stub64 STATIC EXCLUDE_FROM_ALL ${DECODE_SOURCES})
  target_include_directories(sfxdecode_stub64 PUBLIC "${CMAKE_SOURCE_DIR}")
  # Only the stub's options: no debug information or sanitizer the host build may add.
  set_target_properties(sfxdecode_stub64 PROPERTIES COMPILE_OPTIONS "")
  target_compile_options(sfxdecode_stub64 PRIVATE ${BENCH_STUB_OPTIONS} -g0)
  add_executable(inflate_bench_stub64 EXCLUDE_FROM_ALL "${BENCH_SOURCE}")
  target_compile_definitions(inflate_bench_stub64 PRIVATE
    "BENCH_BUILD=\"decoder built with the 64-bit stub's code options, natively\"")
  target_link_libraries(inflate_bench_stub64 PRIVATE sfxdecode_stub64 ZLIB::ZLIB
                        ${BENCH_DEFLATE_LIBRARY})
  # The decoder's code is generated at link time, so the link takes the same options.
  target_link_options(inflate_bench_stub64 PRIVATE ${BENCH_STUB_OPTIONS})
endif()
