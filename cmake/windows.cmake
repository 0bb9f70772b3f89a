# What a Windows build adds: its tests, run under Wine (tests/windows), and
# the release zip, `cmake --build BUILD --target release_zip`.
enable_testing()
add_subdirectory(tests/windows)

# The program under Wine as one command, for the suites that drive it from
# Linux (QUORVALINE_WINDOWS_PROGRAM in tests/CMakeLists.txt).
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/quorvaline-wine
     CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:quorvaline> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# The program and the DLL carry a version resource: their version, the
# product's name and its licence, as Explorer's Properties shows them.
enable_language(RC)
function(quorvaline_version_resource target type description)
  set(QUORVALINE_IMAGE_TYPE ${type})
  set(QUORVALINE_IMAGE_DESCRIPTION ${description})
  set(QUORVALINE_IMAGE_NAME $<TARGET_FILE_NAME:${target}>)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-version.rc.in
                 ${PROJECT_BINARY_DIR}/${target}-version.rc.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/${target}-version.rc
       INPUT ${PROJECT_BINARY_DIR}/${target}-version.rc.in)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}-version.rc)
endfunction()
# The program's application manifest (packaging/windows/quorvaline.manifest)
# as the resource that Windows's loader reads.
set(QUORVALINE_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/quorvaline.manifest)
file(WRITE ${PROJECT_BINARY_DIR}/quorvaline-manifest.rc
     "#include <winuser.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${QUORVALINE_MANIFEST}\"\n")
target_sources(quorvaline PRIVATE ${PROJECT_BINARY_DIR}/quorvaline-manifest.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/quorvaline-manifest.rc PROPERTIES
                            OBJECT_DEPENDS ${QUORVALINE_MANIFEST})

quorvaline_version_resource(quorvaline VFT_APP
                            "quorvaline: public-key encryption of short messages")
quorvaline_version_resource(quorvaline_shared VFT_DLL "quorvaline's C interface")

# The static library as the zip ships it: the C interface with the objects
# of libsodium and of the runtimes a C program's link does not bring, the
# C++ runtime's thread calls on Windows's own locks rather than winpthreads,
# so that it links with a MinGW-w64 of either C runtime.
add_library(quorvaline_zip_threads OBJECT ${PROJECT_SOURCE_DIR}/packaging/windows/runtime-threads.c)
set(QUORVALINE_ZIP_STATIC ${PROJECT_BINARY_DIR}/release/libquorvaline.a)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                OUTPUT_VARIABLE QUORVALINE_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
                OUTPUT_VARIABLE QUORVALINE_LIBSSP OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread.a
                OUTPUT_VARIABLE QUORVALINE_LIBWINPTHREAD OUTPUT_STRIP_TRAILING_WHITESPACE)
find_library(QUORVALINE_LIBSODIUM_STATIC libsodium.a PATHS ${QUORVALINE_SODIUM_PREFIX}/lib
             NO_DEFAULT_PATH REQUIRED)
find_program(QUORVALINE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_command(OUTPUT ${QUORVALINE_ZIP_STATIC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/release
  COMMAND ${QUORVALINE_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/release/windows_static_library.py
          ${QUORVALINE_ZIP_STATIC} ${CMAKE_C_COMPILER} ${CMAKE_AR} ${CMAKE_OBJCOPY} ${CMAKE_NM}
          $<TARGET_OBJECTS:quorvaline_zip_threads> $<TARGET_FILE:quorvaline_static>
          ${QUORVALINE_LIBWINPTHREAD} ${QUORVALINE_LIBSODIUM_STATIC} ${QUORVALINE_LIBSTDCXX}
          ${QUORVALINE_LIBSSP}
  DEPENDS quorvaline_static quorvaline_zip_threads
          ${PROJECT_SOURCE_DIR}/scripts/release/windows_static_library.py
  VERBATIM)
add_custom_target(release_static_library DEPENDS ${QUORVALINE_ZIP_STATIC})

# Wine in the build's own prefix, for tests that run other Windows
# programs than the build's (cmd.exe, programs built from the zip).
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/wine-run
     CONTENT "#!/bin/sh\nexec ${emulator} \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# The zip holds the program, the DLL with its import library and the
# definition file of its exports, the static library, the C header, the C
# example, the licence and the README for Windows. (The C++ engine's library is not in
# it: the C interface is the library a Windows program links.) Its bytes
# depend on those files alone: names sorted, every entry dated with the last
# commit's time (or SOURCE_DATE_EPOCH).
# Every entry is in one folder named as the zip is, with the version, so
# that a release unzipped beside another never mixes with it.
set(QUORVALINE_ZIP_FOLDER quorvaline-${PROJECT_VERSION}-windows-x86_64)
set(QUORVALINE_ZIP ${PROJECT_BINARY_DIR}/${QUORVALINE_ZIP_FOLDER}.zip)
# Made anew each time, since its dates follow the last commit.
add_custom_target(release_zip
  COMMAND ${QUORVALINE_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/release/windows_zip.py
          ${QUORVALINE_ZIP} ${QUORVALINE_ZIP_FOLDER} ${PROJECT_SOURCE_DIR} ${CMAKE_STRIP}
          quorvaline.exe=$<TARGET_FILE:quorvaline>
          libquorvaline.dll=$<TARGET_FILE:quorvaline_shared>
          lib/libquorvaline.dll.a=$<TARGET_LINKER_FILE:quorvaline_shared>
          lib/quorvaline.def=${PROJECT_SOURCE_DIR}/pkg/capi/quorvaline.def
          lib/libquorvaline.a=${QUORVALINE_ZIP_STATIC}
          include/quorvaline/quorvaline.h=${PROJECT_SOURCE_DIR}/pkg/capi/quorvaline.h
          examples/main.c=${PROJECT_SOURCE_DIR}/examples/c/main.c
          LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE
          README.txt=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  BYPRODUCTS ${QUORVALINE_ZIP}
  VERBATIM)
add_dependencies(release_zip quorvaline quorvaline_shared release_static_library)
