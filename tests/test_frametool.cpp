// tirv-frametool on what it must not trust: X window dumps whose headers disagree with their
// size (the shipped 116-byte reproducer among them) are refused with a message before any pixel
// is read, and a write that fails (a full disk, a missing folder) ends with a message and a
// non-zero status. The sanitized build runs the sanitized tool.
#include "PngFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string frameTool = std::string(TIRV_BUILD_DIR) + "/tirv-frametool";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
    int status = -1;
    std::string errors;
};

ToolRun runTool(const std::string& arguments) {
    pngfiles::TempDir logDir;
    const std::string log = logDir.path("stderr.txt");
    const int status = std::system((frameTool + " " + arguments + " >/dev/null 2>" + log).c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(log);
    return run;
}

// The header fields of a dump, as xwd writes them (X11 version 7), and its pixels.
struct Dump {
    uint32_t fields[25] = {};
    std::string colours; // 12 bytes an entry
    std::string pixels;

    std::string bytes() const {
        std::string out;
        for (uint32_t field : fields)
            out += {char(field >> 24), char(field >> 16), char(field >> 8), char(field)};
        out.resize(fields[0], '\0'); // the window name fills the header to its stated size
        return out + colours + pixels;
    }
};

// A 3 x 2 TrueColor dump, 32 bits a pixel, least significant byte first; pixel (x, y) is
// red 10x + 1, green 20y + 2, blue 3.
Dump validDump() {
    Dump dump;
    const uint32_t width = 3, height = 2;
    const uint32_t values[25] = {100 + 8, 7,  2,     24,        width, height,   0,      0,    32,
                                 0,       32, 32,    width * 4, 4,     0xFF0000, 0xFF00, 0xFF, 8,
                                 256,     0,  width, height,    0,     0,        0};
    std::memcpy(dump.fields, values, sizeof values);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            dump.pixels += {char(3), char(20 * y + 2), char(10 * x + 1), char(0)};
    return dump;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint8_t> readPngRgb(const std::string& path, uint32_t& width, uint32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        rgb.clear();
    width = image.width;
    height = image.height;
    return rgb;
}

} // namespace

TEST(FrameTool, WellFormedDumpConvertsPixelForPixel) {
    pngfiles::TempDir dir;
    writeFile(dir.path("frame.xwd"), validDump().bytes());
    const ToolRun run = runTool("topng " + dir.path("frame.xwd") + " " + dir.path("frame.png"));
    ASSERT_EQ(run.status, 0) << run.errors;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = readPngRgb(dir.path("frame.png"), width, height);
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            const uint8_t* pixel = &rgb[(y * 3 + x) * 3];
            EXPECT_EQ(pixel[0], 10 * x + 1);
            EXPECT_EQ(pixel[1], 20 * y + 2);
            EXPECT_EQ(pixel[2], 3);
        }
}

// Each dump lies in one field; the tool names the file and refuses it, writing nothing.
TEST(FrameTool, DumpsThatDisagreeWithTheirSizeAreRefused) {
    pngfiles::TempDir dir;
    struct Case {
        std::string name;
        int field;      // -1: the bytes are cut instead
        uint32_t value; // the field's new value, or the number of bytes kept
        std::string reason;
    };
    const Case cases[] = {
        {"wide.xwd", 4, 100000, "picture size 100000x2 out of range"},
        {"empty.xwd", 5, 0, "picture size 3x0 out of range"},
        {"short-lines.xwd", 12, 8, "lines shorter than their pixels"},
        {"no-line-length.xwd", 12, 0, "lines shorter than their pixels"},
        {"many-colours.xwd", 19, 0x20000000, "shorter than its header says"},
        {"huge-header.xwd", 0, 0xFFFFFFF0u, "shorter than its header says"},
        {"small-header.xwd", 0, 40, "not an X11 window dump"},
        {"version-6.xwd", 1, 6, "not an X11 window dump"},
        {"16-bit.xwd", 11, 16, "not a 24- or 32-bit ZPixmap dump"},
        {"cut-pixels.xwd", -1, 108 + 20, "shorter than its header says"},
        {"cut-header.xwd", -1, 60, "shorter than an xwd header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dump dump = validDump();
        std::string bytes;
        if (c.field == 0) {
            // The stated header size is not the one written.
            bytes = dump.bytes();
            const uint32_t v = c.value;
            bytes.replace(0, 4, std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)});
        } else if (c.field > 0) {
            dump.fields[c.field] = c.value;
            bytes = dump.bytes();
        } else {
            bytes = dump.bytes().substr(0, c.value);
        }
        const std::string path = dir.path(c.name);
        writeFile(path, bytes);
        const ToolRun run = runTool("topng " + path + " " + dir.path("out.png"));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, "cannot read " + path + ": " + c.reason + "\n");
        EXPECT_FALSE(std::ifstream(dir.path("out.png")).good());
    }

    // The shipped reproducer: 116 bytes claiming a 100000-pixel line of no length.
    const std::string reproducer = "tests/data/damaged/frametool_oob.xwd";
    for (const char* command : {"topng", "compare"}) {
        SCOPED_TRACE(command);
        const std::string second = std::string(command) == "topng"
                                       ? dir.path("out.png")
                                       : "tests/data/png/pngsuite/basn2c08.png";
        const ToolRun run = runTool(std::string(command) + " " + reproducer + " " + second);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors,
                  "cannot read " + reproducer + ": picture size 100000x1 out of range\n");
    }
}

// A PNG header claiming a picture far beyond any screen is refused before its buffer exists.
TEST(FrameTool, OversizedPngIsRefused) {
    const std::string claim = "tests/data/damaged/claim16384_rgb8_267B.png";
    const ToolRun run = runTool("compare " + claim + " " + claim);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "cannot read " + claim + ": picture size 16384x16384 out of range\n");
}

// A full disk (a link to /dev/full) and a missing folder: status 2 and a message, for each
// command that writes. The device itself is never removed.
TEST(FrameTool, FailedWritesAreReported) {
    pngfiles::TempDir dir;
    writeFile(dir.path("frame.xwd"), validDump().bytes());
    ASSERT_EQ(symlink("/dev/full", dir.path("full.png").c_str()), 0);
    struct Case {
        std::string output, reason;
    };
    const Case cases[] = {{dir.path("full.png"), "No space left on device"},
                          {dir.path("missing/out.png"), "No such file or directory"}};
    for (const Case& c : cases) {
        for (const std::string& command : {"topng " + dir.path("frame.xwd") + " " + c.output,
                                           "strip " + c.output + " 1 " + dir.path("frame.xwd")}) {
            SCOPED_TRACE(command);
            const ToolRun run = runTool(command);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.errors, "cannot write " + c.output + ": " + c.reason + "\n");
        }
    }
    struct stat device;
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}
