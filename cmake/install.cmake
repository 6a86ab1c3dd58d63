# `cmake --install` (and `make install`): the Linux tools, and the two stubs in the package's
# own folder, where mksfx looks for them. The stubs come from the win32 and win64 builds,
# which put them in the same BIN_DIR as the tools; one set of install rules, here, installs
# everything from there.
set(SFX_STUBS "${BIN_DIR}/sfxstub.exe" "${BIN_DIR}/sfxstub64.exe")
install(CODE "
  foreach(stub ${SFX_STUBS})
    if(NOT EXISTS \"\${stub}\")
      message(FATAL_ERROR \"\${stub} is missing: the stubs are built by the win32 and win64 presets (make build)\")
    endif()
  endforeach()")
install(TARGETS mksfx unsfx RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${SFX_STUBS} DESTINATION "${SFX_STUB_INSTALL_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/docs/mksfx.md" "${CMAKE_SOURCE_DIR}/docs/unattended.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
