# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's packages).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DJOV_WIN_DEPS=<prefix> ...
#
# JOV_WIN_DEPS is where scripts/windows-deps.sh installed the cross-built
# libpng and GoogleTest. Test programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(JOV_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers: the -win32 ones have no std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${JOV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JOV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${JOV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${JOV_MINGW_TRIPLE})
if(JOV_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${JOV_WIN_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static: the programs need no DLL beyond the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# libz.a, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
