#include "InstanceLog.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

std::wstring inFolder(std::wstring folder, const std::wstring& file) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder + file;
}

std::wstring temporaryFolder() {
    wchar_t path[MAX_PATH + 1] = L"";
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

enum class Outcome { Taken, Held, Unwritable };

// Opens the file for writing, emptied, readable by others but writable by no one else. A file
// another instance holds so is left untouched (the open fails before anything is truncated).
Outcome take(const std::wstring& path, HANDLE& handle) {
    handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        return Outcome::Taken;
    return GetLastError() == ERROR_SHARING_VIOLATION ? Outcome::Held : Outcome::Unwritable;
}

// Standard error becomes the file: its descriptor is replaced, so the C stream and the C++
// streams over it (the engine's log) write there; text mode keeps Windows' line ends.
bool becomeStandardError(HANDLE handle) {
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_TEXT | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return false;
    }
    if (_fileno(stderr) < 0)
        _wfreopen(L"NUL", L"w", stderr);
    std::fflush(stderr);
    bool moved = _dup2(descriptor, _fileno(stderr)) == 0;
    _close(descriptor);
    if (!moved)
        return false;
    // Unbuffered, as standard error is: every line is in the file as soon as it is logged.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

} // namespace

std::wstring InstanceLog::open(const std::wstring& folder, const std::wstring& name) {
    for (const std::wstring& where : {folder, temporaryFolder()}) {
        if (where.empty())
            continue;
        for (int instance = 1; instance <= maxInstances; ++instance) {
            std::wstring file = instance == 1 ? name : name + L"-" + std::to_wstring(instance);
            std::wstring path = inFolder(where, file + L".log");
            HANDLE handle = INVALID_HANDLE_VALUE;
            Outcome outcome = take(path, handle);
            if (outcome == Outcome::Taken)
                return becomeStandardError(handle) ? path : std::wstring();
            if (outcome == Outcome::Unwritable)
                break;
        }
    }
    return std::wstring();
}
