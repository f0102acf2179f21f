// MemFile: an in-memory file with a path, for handing fuzz inputs to loaders that open files by
// name. One per process, rewritten for every input; aborts if the kernel gives no memfd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MemFile {
public:
    MemFile();
    // Replaces the contents; returns the path that opens them (a /proc/self/fd link).
    const std::string& write(const uint8_t* data, size_t size);

private:
    int fd = -1;
    std::string path;
};
