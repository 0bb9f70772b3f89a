# Cross-compiling for Debian's s390x (s390x-linux-gnu), big-endian, with
# Debian's cross compiler and its own C and C++ libraries. Debian 12 has no
# security updates for s390x, so its C library lags the host's and cannot be
# installed beside it: libsodium and GoogleTest for s390x come unpacked, by
# scripts/cross, into build-s390x-sysroot beside this repository's build
# folders (their pkg-config files naming that folder as their prefix), and
# programs built for it run under qemu-user with the cross
# compiler's libraries and those as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
get_filename_component(QUORVALINE_S390X_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../../build-s390x-sysroot
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${QUORVALINE_S390X_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${QUORVALINE_S390X_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig)
# Whatever links the shared libquorvaline finds its libsodium there too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${QUORVALINE_S390X_SYSROOT}/usr/lib/s390x-linux-gnu")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x-static -L ${QUORVALINE_S390X_SYSROOT})
