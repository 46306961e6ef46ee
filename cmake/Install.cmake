# What `cmake --install` lays out for an integrator:
#   include/Oculant.h and include/oculant_c.h (the C++ class and the C
#   interface) with include/oculant_export.h (the export macro both
#   include), include/oculant_version.h and include/oculant_build.h
#   (generated), bin/Oculant.dll, bin/oculant-probe.exe (the SDK's probe),
#   lib/Oculant.dll.a (the import library), lib/Oculant.def (its exports),
#   lib/Oculant.lib (an MSVC import library made from them), lib/cmake/Oculant/ (package configuration, its version
#   file, the exported target Oculant::Oculant), and the component Recorder
#   (recorder/CMakeLists.txt): recorder/SyUIris.dll and recorder/README.txt.
# The simulated camera is the optional component SimCamera, installed only
# when asked for (`cmake --install <build> --component SimCamera`):
#   bin/SyUIris.dll, lib/SyUIris.dll.a, include/simcamera/ (its control API
#   and the SDK declarations it includes), target Oculant::SimCamera, and
#   its page docs/simcamera.md.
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
  # An MSVC host links Oculant.lib without a lib.exe of its own: llvm-dlltool
  # writes the import library in the short import format MSVC's link.exe
  # reads, from the def the link wrote (its LIBRARY line names Oculant.dll).
  find_program(OCULANT_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(OCULANT_LLVM_DLLTOOL)
    add_custom_command(OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Oculant.lib
      COMMAND ${OCULANT_LLVM_DLLTOOL} -m i386:x86-64 -d Oculant.def -l Oculant.lib
      WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      DEPENDS Oculant
      COMMENT "Oculant.lib, the import library for MSVC hosts"
      VERBATIM)
    add_custom_target(oculant_msvc_import_library ALL DEPENDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Oculant.lib)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Oculant.lib DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
  else()
    message(WARNING "llvm-dlltool not found: no lib/Oculant.lib for MSVC hosts (scripts/install-deps installs it)")
  endif()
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
# Its page, docs/simcamera.md (beside the library's pages, so that both
# install into one prefix): what it is for (packaging/simcamera/README.md),
# then the section of docs/testing.md that scripts it, its header's link as
# laid out here. Made again whenever either file changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/simcamera/README.md ${PROJECT_SOURCE_DIR}/docs/testing.md)
file(READ ${PROJECT_SOURCE_DIR}/packaging/simcamera/README.md _oculant_sim_readme)
file(READ ${PROJECT_SOURCE_DIR}/docs/testing.md _oculant_testing)
string(FIND "${_oculant_testing}" "\n## The simulated camera\n" _oculant_at)
if(_oculant_at LESS 0)
  message(FATAL_ERROR "docs/testing.md has no section \"The simulated camera\"")
endif()
math(EXPR _oculant_at "${_oculant_at} + 1")
string(SUBSTRING "${_oculant_testing}" ${_oculant_at} -1 _oculant_section)
# Up to the next section.
string(FIND "${_oculant_section}" "\n## " _oculant_end)
string(SUBSTRING "${_oculant_section}" 0 ${_oculant_end} _oculant_section)
string(REPLACE "](../simcamera/include/SyUIrisSim.h)" "](../include/simcamera/SyUIrisSim.h)"
  _oculant_section "${_oculant_section}")
file(WRITE ${PROJECT_BINARY_DIR}/simcamera.md "${_oculant_sim_readme}\n${_oculant_section}")
install(FILES ${PROJECT_BINARY_DIR}/simcamera.md DESTINATION docs COMPONENT SimCamera EXCLUDE_FROM_ALL)
