// openFile for Windows (see OpenFile.h): the UTF-8 path becomes UTF-16 for _wfopen, so any name
// opens, not only those of the ANSI code page.
#include "OpenFile.h"
#include "WideText.h"

#include <cerrno>

std::FILE* openFile(const std::string& path, const char* mode) {
    const std::wstring widePath = toWide(path);
    const std::wstring wideMode = toWide(mode);
    if (widePath.empty() || wideMode.empty()) {
        errno = path.empty() ? ENOENT : EINVAL;
        return nullptr;
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}
