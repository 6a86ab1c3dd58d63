# The product: a PE32 GUI executable with its own entry point and no C runtime. Every
# kilobyte counts, so the stub is built for size and stripped.
set(HOST_TOOLS_DIR "${CMAKE_SOURCE_DIR}/build/bin" CACHE PATH "Where the host build put pack_resources and stamp_entry")

add_custom_command(OUTPUT "${PACKED_SOURCE}"
  COMMAND "${HOST_TOOLS_DIR}/pack_resources" ${RESOURCE_INPUTS} "${PACKED_SOURCE}"
  DEPENDS ${RESOURCE_INPUTS} "${HOST_TOOLS_DIR}/pack_resources"
  COMMENT "Packing message texts and dialog templates")

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/platform/win32/*.cpp"
  "${CMAKE_SOURCE_DIR}/ui/*.cpp")
list(REMOVE_ITEM WIN32_SOURCES "${CMAKE_SOURCE_DIR}/ui/default_folder.cpp")
add_executable(sfxstub WIN32 ${CORE_SOURCES} ${WIN32_SOURCES} "${PACKED_SOURCE}")
target_include_directories(sfxstub PRIVATE "${CMAKE_SOURCE_DIR}")
# Link-time optimisation sees the whole stub at once: it inlines across files, drops what
# nothing calls, and passes the arguments of functions that only the stub calls in registers.
# The code is generated at link time, so the same options apply there.
set(STUB_CODE_OPTIONS
  -Oz -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-threadsafe-statics
  -fno-ident -fno-tree-loop-distribute-patterns -mno-stack-arg-probe -mpreferred-stack-boundary=2 -fomit-frame-pointer
  -flto
  # The compiler's default for this target, the Pentium Pro, would emit conditional moves,
  # which the 386 and 486 processors that Windows 95, 98 and NT 4 run on do not have.
  -march=i386 -mtune=generic
  # Arrays and strings at the alignment the ABI asks, not padded to 32 bytes for speed.
  -malign-data=abi
  # Measured smaller: a function called once stays a call rather than swelling its caller's
  # frame, and no copies of functions are made for particular argument values. Unused code
  # is gone before the linker sees it, so the functions share one section rather than each
  # padding one of its own to 4 bytes.
  -fno-inline-functions-called-once -fno-ipa-cp -fno-function-sections)
target_compile_options(sfxstub PRIVATE ${STUB_CODE_OPTIONS} -Wall -Wextra)
# The stub's own linker script puts the read-only data into the code section (see stub.ld).
set(STUB_LINKER_SCRIPT "${CMAKE_SOURCE_DIR}/cmake/stub.ld")
target_link_options(sfxstub PRIVATE ${STUB_CODE_OPTIONS}
  -nostdlib -nostartfiles -s -Wl,--gc-sections -Wl,-e,_SfxEntry@0 "-Wl,-T,${STUB_LINKER_SCRIPT}"
  -Wl,--subsystem,windows -Wl,--enable-stdcall-fixup -Wl,--disable-reloc-section
  -Wl,--no-insert-timestamp)
set_property(TARGET sfxstub APPEND PROPERTY LINK_DEPENDS "${STUB_LINKER_SCRIPT}")
target_link_libraries(sfxstub PRIVATE kernel32 user32 gdi32 advapi32 -lgcc)
# Store the linked entry point in SfxConfig, where the start-up check expects it.
add_custom_command(TARGET sfxstub POST_BUILD
  COMMAND "${HOST_TOOLS_DIR}/stamp_entry" "$<TARGET_FILE:sfxstub>"
  COMMENT "Stamping the entry point into the configuration record")

# The end-to-end test driver and the archive-manager stand-in: ordinary Win32 programs.
file(GLOB DRIVER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/driver/*.c")
if(DRIVER_SOURCES)
  add_executable(sfxdriver ${DRIVER_SOURCES})
  target_link_options(sfxdriver PRIVATE -static -mconsole)
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/tests/e2e/recorder.c")
  add_executable(recorder WIN32 "${CMAKE_SOURCE_DIR}/tests/e2e/recorder.c")
  target_link_options(recorder PRIVATE -static)
endif()

# The builder for Windows users, when the cross zlib is there.
find_package(ZLIB)
file(GLOB MKSFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/mksfx/*.cpp")
if(ZLIB_FOUND AND MKSFX_SOURCES)
  add_executable(mksfx ${MKSFX_SOURCES})
  target_include_directories(mksfx PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(mksfx PRIVATE ZLIB::ZLIB)
  target_link_options(mksfx PRIVATE -static -static-libgcc -static-libstdc++)
endif()
