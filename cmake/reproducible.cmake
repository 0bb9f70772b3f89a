# Builds of the same commit give the same bytes wherever and whenever they
# run: source and build folders are mapped away from everything the compiler
# writes (file names in assertions and debug information), and the build-id
# depends only on the bytes linked.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
# A PE image carries its link time unless told not to.
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
