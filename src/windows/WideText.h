// UTF-8 and UTF-16 (Windows' wide text) each way, for the Windows build's calls that take or give
// names: the engine holds every path as UTF-8, the wide Windows calls (...W, _wfopen) take UTF-16.
// Invalid input (not UTF-8, or lone surrogates) gives an empty string: callers treat that as a
// name that cannot exist. Windows build only; safe to call from any thread.
//
//   _wfopen(toWide(path).c_str(), L"rb");
//   std::string folder = toUtf8(widePath);
#pragma once

#include <string>

std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);
