# RapidJSON is header-only and comes from the host's Debian package. Adding
# /usr/include to a cross build would let glibc's headers win over MinGW's, so
# the cross build sees one symbolic link to the rapidjson folder and nothing
# else of /usr/include.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/rapidjson.h NO_CMAKE_FIND_ROOT_PATH)
if(NOT RAPIDJSON_INCLUDE_DIR)
  message(FATAL_ERROR "RapidJSON not found: install rapidjson-dev")
endif()

add_library(oculant_rapidjson INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_rapidjson_links ${CMAKE_BINARY_DIR}/rapidjson-include)
  file(MAKE_DIRECTORY ${_rapidjson_links})
  if(NOT EXISTS ${_rapidjson_links}/rapidjson)
    file(CREATE_LINK ${RAPIDJSON_INCLUDE_DIR}/rapidjson ${_rapidjson_links}/rapidjson SYMBOLIC)
  endif()
  target_include_directories(oculant_rapidjson SYSTEM INTERFACE ${_rapidjson_links})
else()
  target_include_directories(oculant_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
endif()
