/*
 * Gives each fuzz input a path by writing it into one anonymous memory file.
 */
#include "MemFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

MemFile::MemFile() {
    fd = memfd_create("fuzz-input", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    path = "/proc/self/fd/" + std::to_string(fd);
}

const std::string& MemFile::write(const uint8_t* data, size_t size) {
    // Truncating first keeps a shorter input from leaving the previous input's tail behind.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("memfd write");
        std::abort();
    }
    return path;
}
