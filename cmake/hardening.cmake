# Hardening for every target of the build: the program holds private keys
# and parses sealed messages from strangers.
#
# Position-independent executables keep address-space randomisation (the
# static program too, linked as a static PIE); the stack protector and stack
# clash protection catch overflows and guard-page jumps; relocations are
# resolved at start and then made read-only (full RELRO); the stack is never
# executable. -fcf-protection marks the code for control-flow enforcement,
# which takes effect once the C start-up files are marked too.
#
# Code is compiled position-independent and executables are linked as PIEs
# here rather than through CheckPIESupported, whose -pie would come after the
# static program's -static-pie and undo it.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<IF:$<BOOL:$<TARGET_PROPERTY:QUORVALINE_STATIC_PIE>>,-static-pie,-pie>>")

add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection=full)
# _FORTIFY_SOURCE checks only where the optimiser can see object sizes.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)
