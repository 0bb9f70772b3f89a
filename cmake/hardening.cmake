# Hardening for every target of the build: the program holds private keys
# and parses sealed messages from strangers.
#
# Position-independent executables keep address-space randomisation (the
# static program too, linked as a static PIE); the stack protector and stack
# clash protection catch overflows and guard-page jumps; relocations are
# resolved at start and then made read-only (full RELRO); the stack is never
# executable. -fcf-protection marks x86 code for control-flow enforcement,
# which takes effect only once the C start-up files are marked too, and
# Debian 12's are not; -mbranch-protection marks arm64 code the same way.
#
# WebAssembly has no use for any of it: code lies outside the memory a
# module can write, calls return through a stack of the engine's own, and
# there is no loader to relocate anything. wasi-libc has no stack protector
# or fortified calls either. The module's own measure is in
# javascript/CMakeLists.txt: its stack comes first in memory, so that an
# overflow traps instead of running into the data.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  return()
endif()

# Code is compiled position-independent, and executables are linked as PIEs
# here rather than through CheckPIESupported, whose -pie would come after a
# static program's -static-pie and undo it.
#
# Windows has its own equivalents, flags of every PE image: a relocatable
# image loaded at a random address anywhere in the 64-bit address space
# (dynamicbase, high-entropy-va) and data that is never executed (nxcompat);
# the stack protector's runtime is linked in.
# The hardening test reads the flags each file was compiled with here.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(WIN32)
  add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat
                   -fstack-protector-strong)
else()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options("$<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:QUORVALINE_STATIC>>>>:-pie>")
endif()

# quorvaline_link_static(TARGET [PIE|NO_PIE])
#
# Links the executable TARGET statically: as a static PIE, which keeps
# address-space randomisation, or, with NO_PIE, at a fixed address, which is
# only for measuring what the PIE costs. Relative relocations are packed
# (DT_RELR), so that a static PIE's start-up relocates its pointers from a
# table a few words long, and unused sections are dropped.
function(quorvaline_link_static target mode)
  set_target_properties(${target} PROPERTIES QUORVALINE_STATIC ON)
  if(WIN32)  # a PE image is relocatable, static or not
    target_link_options(${target} PRIVATE -static LINKER:--gc-sections)
  elseif(mode STREQUAL "NO_PIE")
    target_link_options(${target} PRIVATE -static -no-pie LINKER:--gc-sections)
  else()
    target_link_options(${target} PRIVATE -static-pie LINKER:--gc-sections)
    # Debian 12's linker packs them for x86 alone, and says so elsewhere.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|i.86)$")
      target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
  endif()
endfunction()

# Each flag that the compiler supports for the target: control-flow
# protection is -fcf-protection on x86 and branch protection (PAC and BTI)
# on arm64, and stack clash protection is not implemented for every target.
# Windows probes every large stack allocation page by page itself, and
# mingw's GCC 12 fails on some code with -fstack-clash-protection.
include(CheckCXXCompilerFlag)
set(QUORVALINE_TARGET_FLAGS -fstack-clash-protection -fcf-protection=full -mbranch-protection=standard)
if(WIN32)
  list(REMOVE_ITEM QUORVALINE_TARGET_FLAGS -fstack-clash-protection)
endif()
foreach(flag IN LISTS QUORVALINE_TARGET_FLAGS)
  string(MAKE_C_IDENTIFIER "QUORVALINE_HAS${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported})
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(-fstack-protector-strong)
# _FORTIFY_SOURCE checks only where the optimiser can see object sizes;
# mingw-w64 checks as at level 2.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
if(NOT WIN32)
  add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)
endif()
