# Read by cpack (CPACK_PROJECT_CONFIG_FILE): `cpack -D OCULANT_ARCHIVE=simcamera`
# packs the simulated camera alone, in an archive and a folder of its own
# that no one takes for the library's.
if(OCULANT_ARCHIVE STREQUAL "simcamera")
  set(CPACK_COMPONENTS_ALL SimCamera)
  set(CPACK_PACKAGE_FILE_NAME Oculant-${CPACK_PACKAGE_VERSION}-simcamera)
  set(CPACK_ARCHIVE_FILE_NAME Oculant-${CPACK_PACKAGE_VERSION}-win64-simcamera)
elseif(DEFINED OCULANT_ARCHIVE)
  message(FATAL_ERROR "OCULANT_ARCHIVE: \"${OCULANT_ARCHIVE}\" is no archive (simcamera, or unset for the library's)")
endif()
