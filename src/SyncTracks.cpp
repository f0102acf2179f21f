#include "SyncTracks.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Keys past this are a typing slip (a day of music, and the millisecond stays exact in 32 bits).
const double latestSeconds = 86400.0;

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

std::string withoutComment(const std::string& line) {
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

bool parseNumber(const std::string& word, double& number) {
    char* end = nullptr;
    errno = 0;
    number = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0' && errno == 0 && std::isfinite(number);
}

bool parseWay(const std::string& word, SyncInterpolation& way) {
    if (word == "step")
        way = SyncInterpolation::Step;
    else if (word == "linear")
        way = SyncInterpolation::Linear;
    else if (word == "smooth")
        way = SyncInterpolation::Smooth;
    else
        return false;
    return true;
}

// One key line into key; the reason when it is not one.
bool parseKey(const std::string& line, SyncKey& key, std::string& reason) {
    std::istringstream words(line);
    std::string time, value, way, extra;
    words >> time >> value >> way >> extra;
    if (way.empty()) {
        reason = "a key needs three words: seconds, value, step|linear|smooth";
        return false;
    }
    if (!extra.empty()) {
        reason = "unexpected \"" + extra + "\" after the key";
        return false;
    }
    double seconds = 0, number = 0;
    if (!parseNumber(time, seconds) || seconds < 0 || seconds > latestSeconds) {
        reason = "\"" + time + "\" is not a time in seconds from 0 to 86400";
        return false;
    }
    if (!parseNumber(value, number) || std::fabs(number) > 3.0e38) {
        reason = "\"" + value + "\" is not a number";
        return false;
    }
    if (!parseWay(way, key.way)) {
        reason = "\"" + way + "\" is not step, linear or smooth";
        return false;
    }
    key.ms = static_cast<unsigned>(std::lround(seconds * 1000.0));
    key.value = static_cast<float>(number);
    return true;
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
        float along = static_cast<float>(musicMs - from.ms) / static_cast<float>(to.ms - from.ms);
        if (from.way == SyncInterpolation::Step)
            along = 0.0f;
        else if (from.way == SyncInterpolation::Smooth)
            along = along * along * (3.0f - 2.0f * along);
        return from.value + (to.value - from.value) * along;
    }
    return keys.back().value;
}

bool SyncTracks::parse(const std::string& text, SyncTracks& result, int& line,
                       std::string& reason) {
    std::map<std::string, std::vector<SyncKey>> keysByName;
    std::map<std::string, int> headerLine;
    std::string current;
    std::istringstream lines(text);
    std::string raw;
    line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        std::istringstream words(withoutComment(raw));
        std::string first;
        if (!(words >> first))
            continue;
        if (first[0] == '[') {
            std::string rest;
            words >> rest;
            const std::string name = first.size() > 2 ? first.substr(1, first.size() - 2) : "";
            bool named = first.back() == ']' && !name.empty() && rest.empty();
            for (char c : name)
                named = named && isNameCharacter(c);
            if (!named) {
                reason = "a track header is [name], the name of letters, digits, '.', '_', '-'";
                return false;
            }
            if (keysByName.count(name) != 0) {
                reason = "track \"" + name + "\" is already defined on line " +
                         std::to_string(headerLine[name]);
                return false;
            }
            if (!current.empty() && keysByName[current].empty()) {
                line = headerLine[current];
                reason = "track \"" + current + "\" has no keys";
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
        if (!parseKey(withoutComment(raw), key, reason))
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
        reason = "track \"" + current + "\" has no keys";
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
