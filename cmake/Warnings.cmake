# Flags for the project's own targets (not for third-party code), set for
# each compiler family: warnings on (with clang, the thread-safety analysis
# too), and for MSVC the standard's rules and UTF-8 sources (a test spells
# "café" in UTF-8).
add_library(oculant_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  target_compile_options(oculant_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The lock rules the code states (src/common/ThreadAnnotations.h),
    # checked: a guarded field used without its mutex fails the build.
    target_compile_options(oculant_warnings INTERFACE
      $<$<COMPILE_LANGUAGE:CXX>:-Wthread-safety -Werror=thread-safety>)
  endif()
elseif(MSVC)
  target_compile_options(oculant_warnings INTERFACE /W4 /permissive- /utf-8)
endif()
