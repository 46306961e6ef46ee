# Puts `LIBRARY "<DLL>"` at the head of the module-definition file that the
# linker wrote (it writes EXPORTS alone), so an import library made from it
# names the DLL: dlltool leaves the name out without it, and llvm-dlltool
# refuses the file.
#   cmake -DDEF=Oculant.def -DDLL=Oculant.dll -P DefLibraryLine.cmake
file(READ "${DEF}" text)
if(NOT text MATCHES "^LIBRARY ")
  file(WRITE "${DEF}" "LIBRARY \"${DLL}\"\n${text}")
endif()
