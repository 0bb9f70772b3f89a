# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (its POSIX
# threads variant, which has std::thread) and libsodium built from Debian's
# source package, as scripts/windows does. Programs built for it run under
# Wine, in a prefix of the build tree's own, with the C library's DLL folder
# on its path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QUORVALINE_SODIUM_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads libsodium's .pc file only: QUORVALINE_SODIUM_PREFIX is
# where it was installed.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVALINE_SODIUM_PREFIX)
set(ENV{PKG_CONFIG_LIBDIR} ${QUORVALINE_SODIUM_PREFIX}/lib/pkgconfig)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEPATH=${CMAKE_BINARY_DIR}/pkg/capi wine)
