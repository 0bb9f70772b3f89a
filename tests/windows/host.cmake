# The Windows program under Wine, driven from this Linux build: the
# command-line suite through pipes, messages traded both ways with this
# build's program, and the hidden prompt at Wine's console under a
# pseudo-terminal. QUORVALINE_WINDOWS_PROGRAM is the command that runs it,
# as a Windows build writes it (BUILD/quorvaline-wine); scripts/windows
# builds both and runs these with `ctest -L windows`.
add_executable(cli_windows_test)
quorvaline_cli_suites(cli_windows_test)
target_link_libraries(cli_windows_test PRIVATE test_support GTest::gtest_main quorvaline_sodium)
# Short writes are made by wrapping write(2), which a Windows program does
# not call: that test is left out below. Wine's prefix, the one the program
# runs in, is where the suite puts the shares of other machines (Wine finds
# \\host\share under dosdevices/unc).
get_filename_component(QUORVALINE_WINDOWS_BUILD ${QUORVALINE_WINDOWS_PROGRAM} DIRECTORY)
target_compile_definitions(cli_windows_test PRIVATE
  QUORVALINE_BINARY="${QUORVALINE_WINDOWS_PROGRAM}"
  QUORVALINE_SHORT_WRITES_BINARY="${QUORVALINE_WINDOWS_PROGRAM}"
  QUORVALINE_FILES_HAVE_ACCESS_LISTS
  QUORVALINE_WINE_PREFIX="${QUORVALINE_WINDOWS_BUILD}/wine")
# A Windows command line is UTF-16 text of at most 32767 characters: it
# cannot carry bytes that are not UTF-8, nor an argument of 100000 bytes;
# trade_test.sh seals text that is not ASCII instead. Windows files have
# access lists, not the modes that keygen sets; Wine shows a file's mode as
# an access list, an entry for Everyone where others may read it, so the
# warnings about a key file others can read are tested (those of the group
# alone Wine does not show: release_test.sh).
gtest_discover_tests(cli_windows_test TEST_PREFIX windows. DISCOVERY_TIMEOUT 60
                     TEST_FILTER -Cli.KeygenEncryptDecryptRoundTrip:CliStdin.LongMessageSealedByEncryptOpensFromStandardInput:Cli.PrivateKeyFilesStayPrivate:Cli.KeygenMakesAFileOnStandardOutputItsOwnersAloneOrWritesNoKey:Cli.ShortWritesAreContinued
                     PROPERTIES LABELS windows)

add_test(NAME windows.trade COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/trade_test.sh
                                    $<TARGET_FILE:quorvaline> ${QUORVALINE_WINDOWS_PROGRAM})
set_tests_properties(windows.trade PROPERTIES LABELS windows)

find_program(QUORVALINE_TMUX tmux REQUIRED)
add_test(NAME windows.console COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_test.sh
                                      ${QUORVALINE_WINDOWS_PROGRAM})
set_tests_properties(windows.console PROPERTIES LABELS windows)

# The release zip, unzipped, as README.txt says to use it: from cmd.exe
# under Wine, trading with this build's program, and its libraries linked
# with the toolchain the zip names.
add_test(NAME windows.release COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/release_test.sh
                                      $<TARGET_FILE:quorvaline> ${QUORVALINE_WINDOWS_BUILD}
                                      ${PROJECT_VERSION})
set_tests_properties(windows.release PROPERTIES LABELS windows)
