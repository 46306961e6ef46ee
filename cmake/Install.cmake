# What `cmake --install` lays out for an integrator:
#   include/Oculant.h and include/oculant_c.h (the C++ class and the C
#   interface) with include/oculant_export.h (the export macro both
#   include), include/oculant_version.h and include/oculant_build.h
#   (generated), bin/Oculant.dll, bin/oculant-probe.exe (the SDK's probe),
#   lib/Oculant.dll.a (the import library), lib/Oculant.def (its exports, for
#   MSVC's lib.exe), lib/cmake/Oculant/ (package configuration, its version
#   file, the exported target Oculant::Oculant), and the component Recorder
#   (recorder/CMakeLists.txt): recorder/SyUIris.dll and recorder/README.txt.
# The simulated camera is the optional component SimCamera, installed only
# when asked for (`cmake --install <build> --component SimCamera`):
#   bin/SyUIris.dll, lib/SyUIris.dll.a, include/simcamera/ (its control API
#   and the SDK declarations it includes), target Oculant::SimCamera.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OCULANT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Oculant)

install(TARGETS Oculant EXPORT OculantTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/Oculant.h ${PROJECT_SOURCE_DIR}/include/oculant_c.h
  ${PROJECT_SOURCE_DIR}/include/oculant_export.h ${PROJECT_BINARY_DIR}/include/oculant_version.h ${PROJECT_BINARY_DIR}/include/oculant_build.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
if(MINGW)
  install(FILES $<TARGET_FILE_DIR:Oculant>/Oculant.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
install(EXPORT OculantTargets NAMESPACE Oculant::
  DESTINATION ${OCULANT_CMAKE_DIR} COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OculantConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OculantConfig.cmake
  INSTALL_DESTINATION ${OCULANT_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OculantConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OculantConfig.cmake ${PROJECT_BINARY_DIR}/OculantConfigVersion.cmake
  DESTINATION ${OCULANT_CMAKE_DIR} COMPONENT Development)

install(TARGETS SyUIris EXPORT OculantSimCameraTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT SimCamera EXCLUDE_FROM_ALL
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT SimCamera EXCLUDE_FROM_ALL
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT SimCamera EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/simcamera/include/SyUIrisSim.h ${PROJECT_SOURCE_DIR}/src/sdk/SyUIris.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/simcamera COMPONENT SimCamera EXCLUDE_FROM_ALL)
install(EXPORT OculantSimCameraTargets NAMESPACE Oculant::
  DESTINATION ${OCULANT_CMAKE_DIR} COMPONENT SimCamera EXCLUDE_FROM_ALL)
