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

# The zip holds the program, the DLL with its import library, the static
# libraries, the C header, the licence and the README for Windows. Its bytes
# depend on those files alone: names sorted, every entry dated with the last
# commit's time (or SOURCE_DATE_EPOCH).
set(QUORVALINE_ZIP ${PROJECT_BINARY_DIR}/quorvaline-${PROJECT_VERSION}-windows-x86_64.zip)
find_program(QUORVALINE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# Made anew each time, since its dates follow the last commit.
add_custom_target(release_zip
  COMMAND ${QUORVALINE_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/windows_zip.py
          ${QUORVALINE_ZIP} ${PROJECT_SOURCE_DIR} ${CMAKE_STRIP}
          quorvaline.exe=$<TARGET_FILE:quorvaline>
          libquorvaline.dll=$<TARGET_FILE:quorvaline_shared>
          lib/libquorvaline.dll.a=$<TARGET_LINKER_FILE:quorvaline_shared>
          lib/libquorvaline.a=$<TARGET_FILE:quorvaline_static>
          lib/libquorvaline-engine.a=$<TARGET_FILE:engine>
          include/quorvaline/quorvaline.h=${PROJECT_SOURCE_DIR}/pkg/capi/quorvaline.h
          LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE
          README.txt=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  BYPRODUCTS ${QUORVALINE_ZIP}
  VERBATIM)
add_dependencies(release_zip quorvaline quorvaline_shared quorvaline_static engine)
