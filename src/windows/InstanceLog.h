// InstanceLog: the log file of a program started by a double-click, one whole file per running
// instance. The first instance takes <name>.log in the given folder; while another instance still
// holds that file, the next takes <name>-2.log, then <name>-3.log up to <name>-9.log. A folder that
// cannot be written (read-only, a CD) sends the same names to %TEMP%. Each file is held so that
// others may read it but no one else may write it: a second instance can neither truncate nor
// interleave a running one's log. A name is taken afresh (emptied) once its instance has ended.
// Failure: when every name is taken or nothing can be written, standard error stays as it was
// and open() answers false. Windows build only; called once, before main, from the entry
// (src/windows/WindowsPlatform.cpp).
//
//   InstanceLog::open(L"C:\\Demos\\TIRV", L"tirv");   // standard error -> tirv.log or tirv-2.log
#pragma once

#include <string>

class InstanceLog {
public:
    static const int maxInstances = 9;

    // Sends standard error, unbuffered, to the first free log file; the path chosen, or empty.
    static std::wstring open(const std::wstring& folder, const std::wstring& name);
};
