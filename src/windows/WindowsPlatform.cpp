// Where the programs must act differently on Windows, Windows build only. The linker routes these
// calls here (-Wl,--wrap=..., see windows/CMakeLists.txt); the engine's sources stay as they are.
//
// - SDL_main (SDL's entry, called by SDLmain's WinMain or main): before the program's own main,
//   the working folder becomes the program's folder when data/ lies there, so a package unpacked
//   anywhere finds its assets also when started from another folder or by a double-click. A
//   double-click gives the program a console of its own, which closes with it: the log then goes
//   to a file beside the program (or in %TEMP% when that folder is read-only) and the empty
//   console is hidden. Started from a prompt, the log goes to the prompt. SDL's millisecond
//   clock is started here too: classic SDL counts it from SDL_Init and before that returns the
//   time since the machine started, and the sound layer reads it before the window starts SDL.
// - SDL_SetVideoMode: full screen is asked of BorderlessFullScreen, never of SDL (its full screen
//   is a display-mode change); SDL opens a plain window.
// - SDL_WM_ToggleFullScreen: SDL 1.2 cannot toggle on Windows; BorderlessFullScreen can.
// - SDL_GL_SwapBuffers: after each swap the picture's viewport follows the window's size, so the
//   next frame fills the new size.
#include "BorderlessFullScreen.h"

#include <SDL.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string programPath() {
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void enterProgramFolder(const std::string& folder) {
    if (!folder.empty() && isFolder(folder + "\\data"))
        SetCurrentDirectoryA(folder.c_str());
}

// Only this process in its console: Explorer made the console for it.
bool consoleOfItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void logToFile(const std::string& programPath) {
    std::string name = programPath.substr(folderOf(programPath).size());
    size_t dot = name.find_last_of('.');
    name = name.substr(0, dot) + ".log";
    std::string path = folderOf(programPath) + name;
    if (std::freopen(path.c_str(), "w", stderr) == nullptr) {
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + name.substr(1);
        if (std::freopen(path.c_str(), "w", stderr) == nullptr)
            return;
    }
    // Unbuffered, as standard error is: every line is in the file as soon as it is logged.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // Hidden, not freed: freeing the console takes the redirected standard error with it.
    ShowWindow(GetConsoleWindow(), SW_HIDE);
}

} // namespace

extern "C" {
int __real_SDL_main(int argc, char** argv);
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
void __real_SDL_GL_SwapBuffers(void);

int __wrap_SDL_main(int argc, char** argv) {
    const std::string program = programPath();
    enterProgramFolder(folderOf(program));
    if (consoleOfItsOwn())
        logToFile(program);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    return __real_SDL_main(argc, argv);
}

SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    BorderlessFullScreen::request((flags & SDL_FULLSCREEN) != 0);
    return __real_SDL_SetVideoMode(width, height, bpp, flags & ~SDL_FULLSCREEN);
}

int __wrap_SDL_WM_ToggleFullScreen(SDL_Surface*) {
    BorderlessFullScreen::toggle();
    return 1;
}

void __wrap_SDL_GL_SwapBuffers(void) {
    __real_SDL_GL_SwapBuffers();
    BorderlessFullScreen::fitViewport();
}
}
