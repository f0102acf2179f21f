/*
 * Stores Rocket tracks as one binary file per track. Each file name is the base plus the track
 * name, with unkept bytes hex-escaped. A track's keys are encoded as a little-endian count
 * followed by 9-byte keys (row, float bits, interpolation). write replaces each file through
 * FileReplace. read lists the base's folder, turns matching file names back into track names,
 * decodes each file, and adds the tracks in name order. A decode or read that fails leaves its
 * result as it was.
 */
#include "RocketTrackFiles.h"

#include "FileReplace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Each key is its row (4 bytes), value bits (4) and interpolation (1).
const size_t keyBytes = 9;
// A track of a million keys is far past any demo; more is a damaged or hostile file.
const size_t largestFile = 4 + 1000000 * keyBytes;

// '-' is not kept, so in a file name it can only start an escape, and nameOf can undo every name.
bool keptInName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '/';
}

// Little-endian here, unlike the editor's commands: 1 gives 01 00 00 00.
void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Bytes at+3 down to at are shifted in, so 01 00 00 00 reads as 1.
uint32_t getU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Each unkept byte becomes '-' and two lowercase hex digits. Base "sync" with name "cam:x" gives
// "sync_cam-3ax.track".
std::string RocketTrackFiles::path(const std::string& base, const std::string& name) {
    std::string file = base + "_";
    for (char c : name) {
        if (keptInName(c)) {
            file += c;
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(c);
        file += '-';
        file += digits[byte >> 4];
        file += digits[byte & 15];
    }
    return file + ".track";
}

// Undoes path for a bare file name, and the encoded part must not be empty. A '-' without two hex
// digits after it rejects the file. Hex digits are accepted in either case.
bool RocketTrackFiles::nameOf(const std::string& fileName, const std::string& baseName,
                              std::string& name) {
    const std::string prefix = baseName + "_", suffix = ".track";
    if (fileName.size() <= prefix.size() + suffix.size() ||
        fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string coded =
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    name.clear();
    for (size_t i = 0; i < coded.size(); ++i) {
        if (coded[i] != '-') {
            name += coded[i];
            continue;
        }
        if (i + 2 >= coded.size() || hexDigit(coded[i + 1]) < 0 || hexDigit(coded[i + 2]) < 0)
            return false;
        name += static_cast<char>(hexDigit(coded[i + 1]) * 16 + hexDigit(coded[i + 2]));
        i += 2;
    }
    return true;
}

// Keys come out in row order because the map is ordered, and the map's key is written as the row.
std::string RocketTrackFiles::encode(const std::map<uint32_t, RocketKey>& keys) {
    std::string bytes;
    putU32(bytes, static_cast<uint32_t>(keys.size()));
    for (const auto& placed : keys) {
        uint32_t bits = 0;
        std::memcpy(&bits, &placed.second.value, sizeof bits);
        putU32(bytes, placed.first);
        putU32(bytes, bits);
        bytes += static_cast<char>(placed.second.way);
    }
    return bytes;
}

bool RocketTrackFiles::decode(const std::string& bytes, std::map<uint32_t, RocketKey>& result,
                              std::string& error) {
    if (bytes.size() < 4) {
        error = "shorter than its key count";
        return false;
    }
    const uint32_t count = getU32(bytes, 0);
    // A count over 0x7FFFFFFF is refused first. After that, the size must be exactly 4 + 9 ×
    // count: a count of 2 needs 22 bytes.
    if (count > 0x7FFFFFFF || (bytes.size() - 4) / keyBytes != count ||
        (bytes.size() - 4) % keyBytes != 0) {
        error = "holds " + std::to_string(bytes.size()) + " bytes, not the 4 + 9 × " +
                std::to_string(static_cast<int32_t>(count)) + " its key count asks for";
        return false;
    }
    std::map<uint32_t, RocketKey> keys;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 4 + i * keyBytes;
        const uint32_t row = getU32(bytes, at);
        const uint32_t bits = getU32(bytes, at + 4);
        const auto way = static_cast<unsigned char>(bytes[at + 8]);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        const std::string which = "key " + std::to_string(i + 1);
        // A row above 0x7FFFFFFF would be negative as a signed number, so it is refused.
        if (row > 0x7FFFFFFF) {
            error = which + " has a negative row";
            return false;
        }
        if (!std::isfinite(value) || std::fabs(value) > 3.0e38f) {
            error = which + " (row " + std::to_string(row) +
                    ") has a value that is not a finite number within ±3e38";
            return false;
        }
        if (way > 3) {
            error = which + " (row " + std::to_string(row) + ") has interpolation " +
                    std::to_string(way) + " (0 to 3)";
            return false;
        }
        if (keys.count(row) != 0) {
            error = "two keys on row " + std::to_string(row);
            return false;
        }
        keys[row] = {row, value, static_cast<SyncInterpolation>(way)};
    }
    // result is assigned only after every key has passed, so a failure leaves it as it was.
    result = keys;
    return true;
}

// Writing stops at the first file that cannot be written. Files written before it stay replaced.
bool RocketTrackFiles::write(const RocketTracks& tracks, const std::string& base,
                             std::string& error) {
    for (size_t i = 0; i < tracks.count(); ++i) {
        if (!FileReplace::write(path(base, tracks.name(i)), encode(tracks.keys(i)), error))
            return false;
    }
    return true;
}

// A base with no folder part is looked up in the current directory. A listing error ends the loop
// through failure and is reported after it.
bool RocketTrackFiles::read(const std::string& base, RocketTracks& result, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path basePath(base);
    const fs::path folder = basePath.has_parent_path() ? basePath.parent_path() : fs::path(".");
    const std::string baseName = basePath.filename().string();
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
        std::string name;
        if (entry->is_regular_file() && nameOf(entry->path().filename().string(), baseName, name))
            found.emplace_back(name, entry->path());
    }
    if (failure) {
        error = "cannot list " + folder.string() + ": " + failure.message();
        return false;
    }
    if (found.empty()) {
        error = "no " + baseName + "_*.track files in " + folder.string();
        return false;
    }
    // Sorting the (name, path) pairs puts the tracks in name order, so track numbers come out the
    // same on every read.
    std::sort(found.begin(), found.end());
    RocketTracks tracks;
    for (const auto& file : found) {
        std::error_code sizeFailure;
        // The size is checked before reading, so an oversized file is never loaded.
        if (fs::file_size(file.second, sizeFailure) > largestFile) {
            error = file.second.string() + ": over a million keys";
            return false;
        }
        std::ifstream in(file.second, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::map<uint32_t, RocketKey> keys;
        std::string reason;
        // A file that did not open leaves reason empty, so it is reported as one that cannot be
        // read.
        if (!in.is_open() || !decode(bytes.str(), keys, reason)) {
            error = file.second.string() + ": " + (reason.empty() ? "cannot be read" : reason);
            return false;
        }
        const size_t track = tracks.add(file.first);
        for (const auto& placed : keys)
            tracks.setKey(track, placed.second);
    }
    // result is replaced only once every file has decoded.
    result = tracks;
    return true;
}
