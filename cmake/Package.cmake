# The release archives that scripts/package makes with CPack, each unpacking
# into a folder of its own:
#   Oculant-<version>-win64.zip, folder Oculant-<version>/: what
#   `cmake --install` lays out (bin/Oculant.dll, bin/oculant-probe.exe,
#   include/ with both headers and the three they include, lib/Oculant.dll.a,
#   lib/Oculant.def, lib/Oculant.lib, lib/cmake/Oculant/, the recorder's
#   recorder/SyUIris.dll and recorder/README.txt) plus the bindings, the
#   README, the licence, the changes and the pages of docs/ for an
#   integrator; every component but the simulated camera;
#   Oculant-<version>-win64-simcamera.zip, folder Oculant-<version>-simcamera/:
#   the SimCamera component alone, for integrators' tests
#   (`cpack -D OCULANT_ARCHIVE=simcamera`, cmake/CPackArchives.cmake).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/oculant DESTINATION bindings/python
  COMPONENT Bindings PATTERN __pycache__ EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/python/README.md DESTINATION bindings/python COMPONENT Bindings)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/Oculant.cs ${PROJECT_SOURCE_DIR}/bindings/dotnet/README.md
  DESTINATION bindings/dotnet COMPONENT Bindings)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION . COMPONENT Documentation)
# The probe's guide travels with the probe, the quality report's with the
# header that points to it, the recording's with the recorder; the pages
# about building and testing this project stay in the repository.
install(FILES ${PROJECT_SOURCE_DIR}/docs/probe.md ${PROJECT_SOURCE_DIR}/docs/packaging.md
  ${PROJECT_SOURCE_DIR}/docs/design.md ${PROJECT_SOURCE_DIR}/docs/quality.md
  ${PROJECT_SOURCE_DIR}/docs/recording.md DESTINATION docs COMPONENT Documentation)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Oculant)
set(CPACK_PACKAGE_VENDOR Oculant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The archive's folder is the package file name; the archive's own name is
# set apart, which CPack allows only for a component install: one archive of
# the components listed (ALL_COMPONENTS_IN_ONE).
set(CPACK_PACKAGE_FILE_NAME Oculant-${PROJECT_VERSION})
set(CPACK_ARCHIVE_FILE_NAME Oculant-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Every component declared so far but the simulated camera (one declared
# after this file would be left out: none is, and the package test's list of
# the archive's files would show it).
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(REMOVE_ITEM CPACK_COMPONENTS_ALL SimCamera)
# <archive>.sha256 beside it, in the format `sha256sum -c` reads.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackArchives.cmake)
include(CPack)
