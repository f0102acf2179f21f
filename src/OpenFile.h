// openFile: std::fopen for a file named by a UTF-8 path, the one way the engine and its tools open
// a file by name. Paths inside the engine are UTF-8 std::strings. POSIX systems take those bytes
// as they are; Windows would read a narrow path in its ANSI code page, which cannot name every
// folder (a package unpacked in "Демо 日本 (2)" would find nothing). The build chooses the
// implementation: OpenFile.cpp here, src/windows/WindowsOpenFile.cpp (UTF-16 and _wfopen) in the
// Windows build.
//
// Failure: nullptr with errno set, as std::fopen; on Windows a path that is not valid UTF-8 fails
// with EINVAL. Safe to call from any thread. Calls into std::filesystem build their paths with
// std::filesystem::u8path for the same reason.
//
//   std::FILE* file = openFile(path, "rb");
//   if (file == nullptr) { rzError() << "Cannot open " << path << ": " << std::strerror(errno); }
#pragma once

#include <cstdio>
#include <string>

std::FILE* openFile(const std::string& path, const char* mode);
