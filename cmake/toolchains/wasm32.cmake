# WebAssembly (wasm32-wasi) with Debian's clang 19, wasi-libc and libc++ for
# wasm32, as scripts/javascript installs them: the engine and the C interface
# as one module for the JavaScript package in javascript/, and nothing else.
# libsodium is built for it from source (scripts/javascript); give its
# install folder as QUORVALINE_SODIUM_PREFIX.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-19)
set(CMAKE_RANLIB llvm-ranlib-19)
# wasi-libc and libc++ live under /usr as multiarch folders for wasm32-wasi.
# Not CMAKE_SYSROOT, which pkg-config would put before libsodium's own paths.
set(CMAKE_C_FLAGS_INIT --sysroot=/usr)
# Debian's C++ runtime for wasm32 is built without exceptions: what would
# throw (only a failed allocation, which no C call makes) traps instead.
set(CMAKE_CXX_FLAGS_INIT "--sysroot=/usr -fno-exceptions")
if(DEFINED QUORVALINE_SODIUM_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${QUORVALINE_SODIUM_PREFIX}/lib/pkgconfig)
endif()
