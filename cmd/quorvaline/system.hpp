// What the program asks of the operating system, apart from the terminal's
// hidden prompt (terminal.hpp): the standard streams, large memory regions
// and keeping the process's memory to itself. Each system has its own file
// (system-posix.cpp, system-win32.cpp); nothing else in the program includes
// a system's headers.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

enum class Stream { kIn, kOut, kErr };

// Called first thing in main, before any key is read: turns core dumps and
// crash reports off and, where the system lets a process refuse its own
// user (not Windows), keeps other processes of that user from reading the
// process's memory or attaching to it, and sets the standard streams up
// to carry bytes exactly, a write to a closed pipe failing as any other
// write does rather than ending the process. Each step only takes rights
// away from the process itself or changes its own streams, so there is no
// failure to report.
void prepareProcess();

// The process's arguments, its name first, as UTF-8 texts that last as long
// as the process: on POSIX the bytes given; on Windows the UTF-16 command
// line, converted (and wiped as the process ends).
std::vector<std::string_view> programArguments(int argc, char** argv);

bool isTerminal(Stream stream);

// Whether `path` names a regular file, for the hint that a value given is
// a file's name: on POSIX the path is the bytes given; on Windows UTF-8,
// made the UTF-16 that file names are (not text in the ANSI code page), and
// never looked up when it may name another machine (path-win32.hpp): looking
// it up would connect to that machine, which may be handed the user's
// credentials.
bool isRegularFile(std::string_view path);

// Whether `path` may name a file on another machine, which the program never
// looks up: on Windows as path-win32.hpp reads a name; never on POSIX.
bool namesAnotherMachine(std::string_view path);

// Whether standard input, or standard output, is a regular file that users
// other than its owner may read: by its mode (group or others) on POSIX; on
// Windows, standard input by an entry of its access list for anyone but this
// process's user, the system and the administrators.
bool inputIsFileOthersCanRead();
bool outputIsFileOthersCanRead();

// The command that makes the file FILE its owner's alone, for the warning
// that others can read a key file.
std::string_view ownerAloneCommand();

// Why standard output cannot be kept from other users.
enum class SharedOutput {
  kAnotherUsersFile,   // its owner, not this process's user, reads it whatever its mode
  kModeUnchanged,      // others may read it, and its mode could not be changed
  kAnotherUsersPipe,   // a pipe or socket another user made, or one whose reader is another user
  kPipeOthersCanRead,  // a named pipe whose mode lets others open it to read
  kNetworkConnection,  // a socket that is not a local one: what is written leaves the machine
};

// Before a private key is written to standard output: makes a regular file
// (as a shell's redirection makes) its owner's alone, reading its mode
// again after the change, since some file systems report a change they did
// not make; and fails when it cannot be (the file is another user's, or
// others may read it and its mode did not change). A pipe or socket must be
// this user's and read by this user alone: a pipe the user's own shell made
// passes, while one that another user made (as a shell of the user who ran
// sudo makes for root's process), a named pipe others may open to read, a
// local socket whose other end is another user's, and any network
// connection fail. Any other output (a terminal or other device) is left as
// it is, as is every output where the system has no such modes (Windows).
std::expected<void, SharedOutput> restrictOutputToOwner();

// One read from standard input into `out`: the count of bytes read, 0 at the
// end of input, or the error (an errno value). Retries when interrupted.
std::expected<std::size_t, int> readInput(char* out, std::size_t size);

// Writes all of `text` to `stream`, continuing after short writes. Gives 0,
// or the error (an errno value) of the write that failed.
int writeAll(Stream stream, std::string_view text);

// Reserves `capacity` bytes of address space, readable and writable, backed
// by memory only as it is written; nullptr when the system has no room.
// `expected` is how many bytes the caller expects to write, 0 when it cannot
// tell: where the system backs a large region with large pages, one that
// may hold only a short message keeps its first pages small, so that a
// short message costs what it would in small pages.
void* reserveRegion(std::size_t capacity, std::size_t expected);
void releaseRegion(void* data, std::size_t capacity);

// The bytes from standard input's offset to its end when it is a regular
// file, 0 otherwise: reserveRegion's `expected`, so 0 too where regions
// take no such hint (Windows).
std::size_t inputFileBytesLeft();

// Standard input's bytes from its offset to its end, mapped for reading,
// when it is a regular file that can be mapped; an empty view otherwise, and
// standard input is then read as any other. The offset moves to the end, as
// if all had been read. The view shares the file's pages, so another
// process may change its bytes while they are read, and should the file be
// cut short, the pages it no longer holds read as zeros instead of stopping
// the process: copy or decode what is needed out of it once, and check it
// there. Ended by unmapInput.
std::span<const char> mapInput();
// Tells the system that `done`, a leading part of the view, is no longer
// needed, so that its pages stop counting in the process's memory.
void doneWithMappedInput(std::span<const char> done);
void unmapInput(std::span<const char> mapped);
