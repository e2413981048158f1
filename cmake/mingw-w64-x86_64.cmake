# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# "-posix" variants: std::thread and std::mutex need the POSIX thread model).
# Used by `make windows`; the executables run on Windows or under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_ASM_COMPILER ${_mingw}-gcc-posix)

# Libraries and headers come from the mingw sysroot only; programs (the
# build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the executables through Wine.
find_program(CALVEROND_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(CALVEROND_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CALVEROND_WINE})
endif()
