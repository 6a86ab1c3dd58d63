# `cmake --install` (and `make install`): the Linux tools, the two stubs in the package's own
# folder, where mksfx looks for them, the guides, the copyright file, the man pages and the bash
# completions (and, from cmake/package.cmake, the Debian package's changelog). The stubs come
# from the win32 and win64 builds, which put them in the same BIN_DIR as the tools; one set of
# install rules installs everything from there.
set(SFX_STUBS "${BIN_DIR}/sfxstub.exe" "${BIN_DIR}/sfxstub64.exe")
install(CODE "
  foreach(stub ${SFX_STUBS})
    if(NOT EXISTS \"\${stub}\")
      message(FATAL_ERROR \"\${stub} is missing: the stubs are built by the win32 and win64 presets (make build)\")
    endif()
  endforeach()")
install(TARGETS mksfx unsfx RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${SFX_STUBS} DESTINATION "${SFX_STUB_INSTALL_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/docs/mksfx.md" "${CMAKE_SOURCE_DIR}/docs/unsfx.md"
              "${CMAKE_SOURCE_DIR}/docs/unattended.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The licence goes with every copy, as the file `copyright` in Debian's machine-readable
# format, made from LICENSE at build time so that the two cannot differ.
set(COPYRIGHT_FILE "${CMAKE_BINARY_DIR}/doc/copyright")
add_custom_command(OUTPUT "${COPYRIGHT_FILE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/doc"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/packaging/make_debian_copyright.py"
          "${CMAKE_SOURCE_DIR}/LICENSE" "Tarnix Self-Extractor" "${COPYRIGHT_FILE}"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/make_debian_copyright.py" "${CMAKE_SOURCE_DIR}/LICENSE"
  COMMENT "Making the copyright file from LICENSE")
add_custom_target(copyright_file ALL DEPENDS "${COPYRIGHT_FILE}")
install(FILES "${COPYRIGHT_FILE}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The man pages: their OPTIONS sections come from the guides' options tables, so the two
# cannot drift apart; installed compressed, without a name or time in the gzip header.
set(MAN_PAGES "")
foreach(tool mksfx unsfx)
  set(page "${CMAKE_BINARY_DIR}/man/${tool}.1")
  set(sources "${CMAKE_SOURCE_DIR}/docs/man/${tool}.1.in" "${CMAKE_SOURCE_DIR}/docs/${tool}.md")
  add_custom_command(OUTPUT "${page}" "${page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/docs/man/make_man_page.py" ${sources}
            "${PROJECT_VERSION}" "${page}"
    COMMAND gzip -9 -n -k -f "${page}"
    DEPENDS "${CMAKE_SOURCE_DIR}/docs/man/make_man_page.py" ${sources}
    COMMENT "Making the man page ${tool}(1)")
  list(APPEND MAN_PAGES "${page}.gz")
  install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${CMAKE_SOURCE_DIR}/tools/completion/${tool}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_PAGES})
