# Cross build of tarnex.exe for 64-bit Windows with Debian's MinGW-w64 (the
# -posix compilers, whose C++ library has std::thread and the rest of the
# threading support), run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries come from the MinGW tree alone: the build machine's
# /usr/include holds Linux headers that would shadow Windows ones.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries linked in, so the .exe runs on a bare Windows with no
# MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under Wine, in a prefix of the build's own (created
# on first use) and without Wine's debug chatter on standard error.
set(TARNEX_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the cross-built programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${TARNEX_WINE_PREFIX}" WINEDEBUG=-all wine)
