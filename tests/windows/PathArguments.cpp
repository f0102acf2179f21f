// tirv-path-arguments: a program that takes paths on its command line, for tests/windows/run.sh:
// it copies the file named by its first argument to the path named by its second, through the
// Windows entry's arguments and openFile, as any tool of the engine's would (the capture's --out).
// Exit status 0 when the copy is whole, 1 otherwise, with the reason on standard error. Windows
// build only; not part of the package.
//
//   tirv-path-arguments.exe "Z:\tmp\Демо 日本 (2)\in.txt" "Z:\tmp\Демо 日本 (2)\out.txt"
#include "OpenFile.h"

#include <SDL.h> // SDL's entry calls main as SDL_main, through the Windows entry's wrap

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tirv-path-arguments FROM TO\n");
        return 1;
    }
    std::FILE* from = openFile(argv[1], "rb");
    if (from == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::FILE* to = openFile(argv[2], "wb");
    if (to == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], std::strerror(errno));
        std::fclose(from);
        return 1;
    }
    char buffer[4096];
    size_t bytes = 0;
    bool whole = true;
    while ((bytes = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        whole = whole && std::fwrite(buffer, 1, bytes, to) == bytes;
    whole = whole && !std::ferror(from);
    std::fclose(from);
    whole = std::fclose(to) == 0 && whole;
    std::fprintf(stderr, whole ? "copied %s to %s\n" : "could not copy %s to %s\n", argv[1],
                 argv[2]);
    return whole ? 0 : 1;
}
