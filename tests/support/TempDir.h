// TempDir: a fresh folder under the system's temporary directory for one test's files, removed
// with everything in it when the object dies, and also when the process ends without unwinding.
//
// Death tests fork (and, in the "threadsafe" style, re-run the test from its start) in a child
// process that ends with exit() or a signal, so the child's own fixtures are never destroyed.
// Two nets catch those: a child removes the folders it made itself at exit, and the test
// program that started it all (whose process id every folder name carries) removes at its own
// exit every folder a child of it left, whatever the child died of. A forked child never
// removes its parent's folders.
//
//     TempDir dir("png");
//     write(dir.path("a.png"));   // .../tirv-<pid>-png-XXXXXX/a.png
#pragma once

#include <string>

class TempDir {
public:
    // purpose: a word in the folder's name, to tell whose folder is left when one is.
    explicit TempDir(const std::string& purpose = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return dir; }
    std::string path(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};
