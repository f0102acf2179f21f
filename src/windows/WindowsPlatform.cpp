// Where the programs must act differently on Windows, Windows build only. The linker routes these
// calls here (-Wl,--wrap=..., see windows/CMakeLists.txt); the engine's sources stay as they are.
//
// - SDL_main (SDL's entry, called by SDLmain's WinMain or main): before the program's own main,
//   the working folder becomes the program's folder when data/ lies there, so a package unpacked
//   anywhere finds its assets also when started from another folder or by a double-click. The
//   folder is found and entered with the wide (UTF-16) calls: the ANSI ones cannot name a folder
//   outside the ANSI code page ("Демо 日本 (2)"). The program's arguments are taken again from
//   the wide command line and handed to main as UTF-8, the engine's encoding of every path (SDL
//   parsed them in the ANSI code page). A double-click gives the program a console of its own,
//   which closes with it: the log then goes to a file of its own beside the program
//   (InstanceLog: tirv.log, tirv-2.log for a second instance running at once, %TEMP% when that
//   folder is read-only) and the empty console is hidden. Started from a prompt, the log goes
//   to the prompt. SDL's millisecond clock is started here too: classic SDL counts it from
//   SDL_Init and before that returns the time since the machine started, and the sound layer
//   reads it before the window starts SDL.
// - SDL_SetVideoMode: full screen is asked of BorderlessFullScreen, never of SDL (its full screen
//   is a display-mode change); SDL opens a plain window.
// - SDL_WM_ToggleFullScreen: SDL 1.2 cannot toggle on Windows; BorderlessFullScreen can.
// - SDL_GL_SwapBuffers: after each swap the picture's viewport follows the window's size, so the
//   next frame fills the new size.
#include "BorderlessFullScreen.h"
#include "InstanceLog.h"
#include "WideText.h"

#include <SDL.h>
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::wstring programPath() {
    // Long paths do not fit MAX_PATH: the buffer grows until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring folderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The program's name without its folder and extension: "tirv" for C:\Demos\tirv.exe.
std::wstring baseNameOf(const std::wstring& path) {
    std::wstring name = path.substr(folderOf(path).size());
    if (!name.empty() && (name[0] == L'\\' || name[0] == L'/'))
        name.erase(0, 1);
    return name.substr(0, name.find_last_of(L'.'));
}

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void enterProgramFolder(const std::wstring& folder) {
    if (!folder.empty() && isFolder(folder + L"\\data"))
        SetCurrentDirectoryW(folder.c_str());
}

// Only this process in its console: Explorer made the console for it.
bool consoleOfItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void logToFile(const std::wstring& programPath) {
    if (InstanceLog::open(folderOf(programPath), baseNameOf(programPath)).empty())
        return;
    // Hidden, not freed: freeing the console takes the redirected standard error with it.
    ShowWindow(GetConsoleWindow(), SW_HIDE);
}

// The program's arguments from the wide command line, as UTF-8; they live as long as the
// process. SDL's own argv is kept when the wide line cannot be read.
struct Arguments {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

bool utf8Arguments(Arguments& arguments) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        arguments.texts.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    for (std::string& text : arguments.texts)
        arguments.pointers.push_back(&text[0]);
    arguments.pointers.push_back(nullptr);
    return count > 0;
}

} // namespace

extern "C" {
int __real_SDL_main(int argc, char** argv);
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
void __real_SDL_GL_SwapBuffers(void);

int __wrap_SDL_main(int argc, char** argv) {
    const std::wstring program = programPath();
    enterProgramFolder(folderOf(program));
    if (consoleOfItsOwn())
        logToFile(program);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    static Arguments arguments;
    if (utf8Arguments(arguments))
        return __real_SDL_main(static_cast<int>(arguments.texts.size()), arguments.pointers.data());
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
