#include "SyncTracks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Keys past this are a typing slip (a day of music, and the millisecond stays exact in 32 bits).
const double latestSeconds = 86400.0;
// A reason quotes at most this many bytes of the file.
const size_t longestExcerpt = 32;

// A word of the file as a reason quotes it: printable ASCII as it is, any other byte as \xNN
// (escape and bell bytes would act on the terminal that shows the log), cut short with "...".
std::string quoted(const std::string& word) {
    static const char hex[] = "0123456789ABCDEF";
    std::string excerpt = "\"";
    for (size_t i = 0; i < word.size() && i < longestExcerpt; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            excerpt += static_cast<char>(c);
        } else {
            excerpt += "\\x";
            excerpt += hex[c >> 4];
            excerpt += hex[c & 0xF];
        }
    }
    if (word.size() > longestExcerpt)
        excerpt += "...";
    return excerpt + "\"";
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
           c == ':';
}

std::string withoutComment(const std::string& line) {
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

bool parseNumber(const std::string& word, double& number) {
    char* end = nullptr;
    errno = 0;
    number = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && errno == 0 &&
           std::isfinite(number);
}

bool parseWay(const std::string& word, SyncInterpolation& way) {
    if (word == "step")
        way = SyncInterpolation::Step;
    else if (word == "linear")
        way = SyncInterpolation::Linear;
    else if (word == "smooth")
        way = SyncInterpolation::Smooth;
    else if (word == "ramp")
        way = SyncInterpolation::Ramp;
    else
        return false;
    return true;
}

// The words of a line, split at white space. By hand: a string stream a line made parsing a
// large file several times slower.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        if (at == line.size())
            return words;
        const size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        words.push_back(line.substr(start, at - start));
    }
}

// One key line's words into key; the reason when they are not one.
bool parseKey(const std::vector<std::string>& words, SyncKey& key, std::string& reason) {
    const std::string none;
    const std::string& time = words.size() > 0 ? words[0] : none;
    const std::string& value = words.size() > 1 ? words[1] : none;
    const std::string& way = words.size() > 2 ? words[2] : none;
    const std::string& extra = words.size() > 3 ? words[3] : none;
    if (way.empty()) {
        reason = "a key needs three words: seconds, value, step|linear|smooth|ramp";
        return false;
    }
    if (!extra.empty()) {
        reason = "unexpected " + quoted(extra) + " after the key";
        return false;
    }
    double seconds = 0, number = 0;
    if (!parseNumber(time, seconds) || seconds < 0 || seconds > latestSeconds) {
        reason = quoted(time) + " is not a time in seconds from 0 to 86400";
        return false;
    }
    if (!parseNumber(value, number)) {
        reason = quoted(value) + " is not a number";
        return false;
    }
    // Written to more digits than a float keeps, the largest float may read a little above it.
    const double largestRoundingToAFloat = FLT_MAX + std::ldexp(1.0, 103);
    if (std::fabs(number) >= largestRoundingToAFloat) {
        reason = quoted(value) + " is out of range: a value lies between -3.4e38 and 3.4e38";
        return false;
    }
    if (!parseWay(way, key.way)) {
        reason = quoted(way) + " is not step, linear, smooth or ramp";
        return false;
    }
    key.ms = static_cast<unsigned>(std::lround(seconds * 1000.0));
    key.value = static_cast<float>(std::clamp(number, -double(FLT_MAX), double(FLT_MAX)));
    return true;
}

// The value along the way from one key's value to the next's (along from 0 to 1). In double: the
// difference of two floats of opposite sign can pass the float range (3e38 - -3e38), and then a
// step gives inf times 0, NaN. The result lies between the two values, so it is a finite float.
float between(float from, float to, double along) {
    const double value = from + (static_cast<double>(to) - from) * along;
    return static_cast<float>(std::clamp(value, static_cast<double>(std::min(from, to)),
                                         static_cast<double>(std::max(from, to))));
}

} // namespace

float SyncTrack::valueAt(unsigned musicMs) const {
    if (musicMs <= keys.front().ms)
        return keys.front().value;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const SyncKey& from = keys[i];
        const SyncKey& to = keys[i + 1];
        if (musicMs >= to.ms)
            continue;
        double along = static_cast<double>(musicMs - from.ms) / (to.ms - from.ms);
        if (from.way == SyncInterpolation::Step)
            along = 0.0;
        else if (from.way == SyncInterpolation::Smooth)
            along = along * along * (3.0 - 2.0 * along);
        else if (from.way == SyncInterpolation::Ramp)
            along = along * along;
        return between(from.value, to.value, along);
    }
    return keys.back().value;
}

bool SyncTracks::parse(const std::string& text, SyncTracks& result, int& line,
                       std::string& reason) {
    std::map<std::string, std::vector<SyncKey>> keysByName;
    std::map<std::string, int> headerLine;
    std::string current;
    // Some editors begin a UTF-8 file with a byte order mark; it is not part of the first line.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    const bool marked = text.compare(0, byteOrderMark.size(), byteOrderMark) == 0;
    std::istringstream lines(marked ? text.substr(byteOrderMark.size()) : text);
    std::string raw;
    line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        // A text file holds no NUL; zeros are what a file being written or preallocated shows.
        if (raw.find('\0') != std::string::npos) {
            reason = "a NUL byte: a sync file is text";
            return false;
        }
        const std::vector<std::string> words = wordsOf(withoutComment(raw));
        if (words.empty())
            continue;
        const std::string& first = words[0];
        if (first[0] == '[') {
            const bool rest = words.size() > 1;
            const std::string name = first.size() > 2 ? first.substr(1, first.size() - 2) : "";
            bool named = first.back() == ']' && !name.empty() && !rest;
            for (char c : name)
                named = named && isNameCharacter(c);
            if (!named) {
                reason =
                    "a track header is [name], the name of letters, digits, '.', '_', '-', ':'";
                return false;
            }
            if (keysByName.count(name) != 0) {
                reason = "track " + quoted(name) + " is already defined on line " +
                         std::to_string(headerLine[name]);
                return false;
            }
            if (!current.empty() && keysByName[current].empty()) {
                line = headerLine[current];
                reason = "track " + quoted(current) + " has no keys";
                return false;
            }
            current = name;
            keysByName[name];
            headerLine[name] = line;
            continue;
        }
        if (current.empty()) {
            reason = "a key before any [track] header";
            return false;
        }
        SyncKey key;
        if (!parseKey(words, key, reason))
            return false;
        std::vector<SyncKey>& keys = keysByName[current];
        if (!keys.empty() && key.ms <= keys.back().ms) {
            reason = "keys of a track must rise in time (" + std::to_string(key.ms) +
                     " ms follows " + std::to_string(keys.back().ms) + " ms)";
            return false;
        }
        keys.push_back(key);
    }
    if (!current.empty() && keysByName[current].empty()) {
        line = headerLine[current];
        reason = "track " + quoted(current) + " has no keys";
        return false;
    }
    result.tracks.clear();
    for (auto& named : keysByName)
        result.tracks.emplace(named.first, SyncTrack(std::move(named.second)));
    line = 0;
    reason.clear();
    return true;
}

float SyncTracks::value(const std::string& name, unsigned musicMs, float fallback) const {
    auto found = tracks.find(name);
    return found == tracks.end() ? fallback : found->second.valueAt(musicMs);
}

std::vector<std::string> SyncTracks::names() const {
    return names(tracks.size());
}

std::vector<std::string> SyncTracks::names(size_t limit) const {
    std::vector<std::string> list;
    list.reserve(limit < tracks.size() ? limit : tracks.size());
    for (auto named = tracks.begin(); named != tracks.end() && list.size() < limit; ++named)
        list.push_back(named->first);
    return list;
}

const std::vector<SyncKey>* SyncTracks::keys(const std::string& name) const {
    auto found = tracks.find(name);
    return found == tracks.end() ? nullptr : &found->second.getKeys();
}

void SyncTracks::setTrack(const std::string& name, std::vector<SyncKey> keys) {
    tracks.erase(name);
    if (!keys.empty())
        tracks.emplace(name, SyncTrack(std::move(keys)));
}
