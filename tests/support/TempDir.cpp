#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Inherited through fork and exec, so every death-test child knows the program it belongs to.
const char* const rootPidVariable = "TIRV_TEST_ROOT_PID";

// Folders alive in this process, with the process that made each (a forked child inherits its
// parent's list and must leave those alone). Never freed: the exit handler reads it last.
std::vector<std::pair<pid_t, std::string>>& liveFolders() {
    static auto* folders = new std::vector<std::pair<pid_t, std::string>>();
    return *folders;
}

std::string prefixFor(const std::string& rootPid) {
    return "tirv-" + rootPid + "-";
}

void removeAtExit() {
    std::error_code ignored;
    for (const auto& [maker, dir] : liveFolders())
        if (maker == getpid())
            fs::remove_all(dir, ignored);
    const char* root = std::getenv(rootPidVariable);
    if (root == nullptr || std::to_string(getpid()) != root)
        return;
    // The program that started the children: whatever they left, whatever they died of.
    const std::string prefix = prefixFor(root);
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::temp_directory_path(), ignored))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove_all(entry.path(), ignored);
}

// The test program's process id, the same in every child; the exit handler is registered once
// per process.
std::string rootPid() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(removeAtExit);
    }
    const char* root = std::getenv(rootPidVariable);
    if (root != nullptr)
        return root;
    const std::string self = std::to_string(getpid());
    setenv(rootPidVariable, self.c_str(), 1);
    return self;
}

} // namespace

TempDir::TempDir(const std::string& purpose) {
    std::string pattern =
        (fs::temp_directory_path() / (prefixFor(rootPid()) + purpose + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a folder like " << pattern;
    if (made == nullptr)
        return;
    dir = made;
    liveFolders().emplace_back(getpid(), dir);
}

TempDir::~TempDir() {
    if (dir.empty())
        return;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    auto& folders = liveFolders();
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        if (it->second == dir) {
            folders.erase(it);
            break;
        }
    }
}
