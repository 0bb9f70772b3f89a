// Which values Windows would read as names on another machine, which the
// program never looks up, and which as this machine's files.
#include <gtest/gtest.h>

#include <string_view>

#include "path-win32.hpp"

namespace {

TEST(PathWin32, NamesThatMayReachAnotherMachineAndNamesThatCannot) {
  const std::string_view another[] = {
      R"(\\host\share\k)",
      "//host/share/k",
      R"(\/host/share/k)",
      R"(/\host\share\k)",
      R"(\\HOST\SHARE\K)",
      R"(\\host@SSL\DavWWWRoot\k)",
      R"(\\?\UNC\host\share\k)",
      R"(\\?\unc\host\share\k)",
      R"(\\.\UNC\host\share\k)",
      "//?/UNC/host/share/k",
      R"(\\?\GLOBALROOT\Device\Mup\host\share\k)",
      R"(\??\UNC\host\share\k)",
      "/?\?/UNC/host/share/k",
      R"(\\?\C:\k)",
      R"(\\)",
  };
  for (const std::string_view path : another) EXPECT_TRUE(mayNameAnotherMachine(path)) << path;
  const std::string_view local[] = {
      "",
      "-",
      "k",
      R"(C:\keys\k)",
      "C:/keys/k",
      R"(C:\\host\share\k)",
      R"(\keys\k)",
      "/tmp/k",
      R"(.\k)",
      R"(..\k)",
      R"(keys\\host\share)",
      R"(\?\k)",
      R"(\??)",
      R"(??\k)",
      R"(\)",
      R"(\???\k)",
  };
  for (const std::string_view path : local) EXPECT_FALSE(mayNameAnotherMachine(path)) << path;
}

}  // namespace
