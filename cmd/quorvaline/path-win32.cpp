#include "path-win32.hpp"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool mayNameAnotherMachine(std::string_view path) {
  // Two separators begin a UNC path and the device paths \\?\ and \\.\;
  // Windows takes \??\ as the system's own name for a path, unchanged.
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
  return path.size() >= 4 && isSeparator(path[0]) && path[1] == '?' && path[2] == '?' &&
         isSeparator(path[3]);
}
