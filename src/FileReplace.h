// FileReplace: writes a whole file so that a reader sees either the old contents or the new,
// never part of them, also when the writer dies midway: the text goes into a temporary file
// beside it ("<path>.saving", in the same folder, so on the same file system), is flushed to the
// disk, and is then moved over the file in one step (rename on POSIX; on Windows a replacing
// move, src/windows/WindowsFileReplace.cpp); on POSIX the file keeps its permissions. A failure
// leaves the old file as it was, removes the temporary one and says why. Used by the Rocket
// editor's save and by tirv-sync. Any thread; two writers of one path at once share the
// temporary name.
//
//     std::string error;
//     if (!FileReplace::write("examples/nextdemo/nextdemo.sync", text, error)) report(error);
#pragma once

#include <string>

class FileReplace {
public:
    static bool write(const std::string& path, const std::string& contents, std::string& error);
};
