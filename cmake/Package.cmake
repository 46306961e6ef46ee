# The release archive that scripts/package makes with CPack: one ZIP,
# Oculant-<version>-win64.zip, holding what `cmake --install` lays out
# (bin/Oculant.dll, bin/oculant-probe.exe, include/ with both headers and the
# three they include, lib/Oculant.dll.a, lib/cmake/Oculant/, the recorder's
# recorder/SyUIris.dll and recorder/README.txt) plus the
# bindings, the README and the pages of docs/ for an integrator. The
# simulated camera is an optional component and stays out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/oculant DESTINATION bindings/python
  COMPONENT Bindings PATTERN __pycache__ EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/python/README.md DESTINATION bindings/python COMPONENT Bindings)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/Oculant.cs ${PROJECT_SOURCE_DIR}/bindings/dotnet/README.md
  DESTINATION bindings/dotnet COMPONENT Bindings)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT Documentation)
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
set(CPACK_PACKAGE_FILE_NAME Oculant-${PROJECT_VERSION}-win64)
# The archive's paths start at bin/, include/, lib/, as the list above says.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# <archive>.sha256 beside it, in the format `sha256sum -c` reads.
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
