// FileReplace on Windows: the temporary file is flushed, then moved over the file with
// MoveFileExW (replacing, written through), which swaps the name in one step on NTFS.
#include "FileReplace.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::wstring wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // When the conversion fails, length is 0, text holds one L'\0' and the resize below leaves it
    // empty; otherwise the count includes the terminator, which that resize drops.
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], length);
    text.resize(text.size() - 1);
    return text;
}

std::string lastError() {
    return "Windows error " + std::to_string(GetLastError());
}

} // namespace

bool FileReplace::write(const std::string& path, const std::string& contents, std::string& error) {
    // The contents go first to a sibling file named path plus ".saving", so the file at path is
    // never left half written; on any failure that sibling is deleted.
    const std::wstring temporary = wide(path + ".saving");
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path + ".saving: " + lastError();
        return false;
    }
    size_t done = 0;
    bool written = true;
    while (written && done < contents.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1 << 20));
        // A write that reports zero bytes ends the loop as a failure instead of spinning; chunks
        // of at most 1 MiB (1 << 20) keep each size within a DWORD.
        written = WriteFile(file, contents.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    written = written && FlushFileBuffers(file);
    // The reason is taken before CloseHandle, which could overwrite the last error.
    std::string reason = written ? "" : lastError();
    written = CloseHandle(file) && written;
    if (written && !MoveFileExW(temporary.c_str(), wide(path).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        reason = lastError();
    }
    if (!written) {
        error = "cannot write " + path + ": " + reason;
        DeleteFileW(temporary.c_str());
    }
    return written;
}
