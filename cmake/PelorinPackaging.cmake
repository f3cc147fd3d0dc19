# What the release presets ship, and how CPack packs it (cpack --preset windows-release, or
# scripts/package.sh): a portable ZIP and a per-user NSIS installer made from our own
# NSIS.template.in beside this file (the stock one asks for administrator rights and makes
# an x86 installer only).
if(NOT WIN32)
  message(FATAL_ERROR "PELORIN_PACKAGE packs the Windows programs: use a Windows preset")
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(pelorin_package_arch x86_64)
  set(CPACK_PELORIN_NSIS_TARGET amd64-unicode)
else()
  set(pelorin_package_arch i686)
  set(CPACK_PELORIN_NSIS_TARGET x86-unicode)
endif()

# The command line's manual as one HTML page, and the read-me with CRLF line ends for Notepad.
find_program(PELORIN_MANDOC mandoc REQUIRED)
set(pelorin_manual_html ${CMAKE_BINARY_DIR}/package/pelorin-admin.html)
add_custom_command(
  OUTPUT ${pelorin_manual_html}
  COMMAND ${PELORIN_MANDOC} -T html -K utf-8 ${PROJECT_SOURCE_DIR}/docs/pelorin-admin.1
          > ${pelorin_manual_html}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/pelorin-admin.1
  COMMENT "Writing the manual page of pelorin-admin as HTML")
add_custom_target(pelorin_manual_html ALL DEPENDS ${pelorin_manual_html})
configure_file(${PROJECT_SOURCE_DIR}/docs/package/README.txt.in
  ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS Pelorin pelorin-admin RUNTIME DESTINATION .)
install(FILES
  $<TARGET_FILE_DIR:Pelorin>/Pelorin.chm
  ${pelorin_manual_html}
  ${CMAKE_BINARY_DIR}/package/README.txt
  DESTINATION .)

set(CPACK_PACKAGE_NAME Pelorin)
set(CPACK_PACKAGE_VENDOR "Brenvale, Inc.")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarvose Mail Server remote administration console")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pelorin)
set(CPACK_PACKAGE_FILE_NAME Pelorin-${PROJECT_VERSION}-${pelorin_package_arch})
# Per generator: the installer's file name, the ZIP's top folder (PelorinCPackOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PelorinCPackOptions.cmake)
set(CPACK_PELORIN_ICON ${PROJECT_SOURCE_DIR}/src/resources/artwork/app.ico)
set(CPACK_PELORIN_WIZARD_BITMAP ${PROJECT_SOURCE_DIR}/src/resources/artwork/installer_wizard.bmp)
set(CPACK_PELORIN_WIZARD_BITMAP_200 ${PROJECT_SOURCE_DIR}/src/resources/artwork/installer_wizard_200.bmp)
set(CPACK_PELORIN_HEADER_BITMAP ${PROJECT_SOURCE_DIR}/src/resources/artwork/installer_header.bmp)
set(CPACK_PELORIN_HEADER_BITMAP_200 ${PROJECT_SOURCE_DIR}/src/resources/artwork/installer_header_200.bmp)
set(CPACK_GENERATOR ZIP NSIS)
include(CPack)
