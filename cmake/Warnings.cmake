# Warning flags for the project's own targets (not for third-party code).
add_library(oculant_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(oculant_warnings INTERFACE -Wall -Wextra -Wpedantic)
elseif(MSVC)
  target_compile_options(oculant_warnings INTERFACE /W4)
endif()
