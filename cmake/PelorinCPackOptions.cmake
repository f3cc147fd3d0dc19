# Read by CPack for each generator: the installer is Pelorin-<version>-<arch>-setup.exe beside
# the ZIP Pelorin-<version>-<arch>.zip, which unpacks into one folder of its own name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
