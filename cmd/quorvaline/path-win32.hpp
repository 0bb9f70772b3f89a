// How Windows reads a file name, apart from its calls, so that the rule can
// be tested on any system.
#pragma once

#include <string_view>

// Whether `path` may name a file on another machine, as Windows reads it: a
// UNC path (\\host\share\file, with either separator, as //host/share/file
// or \/host/share/file), and every device path (\\?\..., \\.\..., \??\...),
// through which a share is reached too, as \\?\UNC\host\share\file and
// \\?\GLOBALROOT\Device\Mup\host\share\file reach one. A drive's path (C:\k)
// and one from the current drive's root (\k) are this machine's.
bool mayNameAnotherMachine(std::string_view path);
