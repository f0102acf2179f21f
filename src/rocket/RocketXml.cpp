/*
 * Writes tracks as the editor's XML and reads such a document back with a small tag scanner of its
 * own. Scanner walks the text one tag at a time, skipping text content, declarations and comments,
 * and hands each tag's name and unescaped attributes to read. read keeps a stack of open element
 * names, takes <sync> at the top, <track> under sync/tracks and <key> under a track, and skips
 * every other element while still checking that it closes. Keys are checked through readKey, and
 * nothing reaches the caller until the whole document has passed.
 */
#include "RocketXml.h"

#include "SyncTextWriter.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The most elements read lets stand open at once; a tag that would open a 33rd is refused.
const size_t deepest = 32;

// Replaces the five characters that may not stand bare in a quoted attribute with the named
// references unescape reads back; every other byte passes unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Encodes one code point as 1 to 4 UTF-8 bytes; unescape only passes codes from 1 to 0x10FFFF
// outside the surrogates. Example: 0xE9 is at least 0x80 and under 0x800, so it gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values, which
// would be undefined.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':';
}

// A scanner over the document, one tag at a time; text between tags is skipped.
class Scanner {
public:
    // Holds a reference to text, which must outlive the scanner; at is the offset scanning has
    // reached.
    explicit Scanner(const std::string& text) : text(text) {}

    struct Tag {
        std::string name;
        std::map<std::string, std::string> attributes;
        bool closing = false;     // </name>
        bool selfClosing = false; // <name .../>
    };

    // The next tag into tag; false at the end (error empty) or on a fault (error set).
    bool next(Tag& tag, std::string& error) {
        // Text between tags is never examined, so a stray '&' or '>' in it passes; a <?...?> is
        // skipped wherever it stands, not only at the start.
        for (;;) {
            const size_t open = text.find('<', at);
            if (open == std::string::npos) {
                at = text.size();
                return false;
            }
            at = open;
            if (startsWith("<?")) {
                if (!skipPast("?>", "an unclosed <?...?>", error))
                    return false;
                continue;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->", "an unclosed comment", error))
                    return false;
                continue;
            }
            if (startsWith("<!")) {
                error = "a DOCTYPE or CDATA section, which the editor's documents do not have";
                return false;
            }
            return readTag(tag, error);
        }
    }

    // Counts the newlines before the point scanning has reached, so after a scanner fault the line
    // is that of the fault, and after read refuses a tag it is the line where that tag ended. It
    // rescans from the start on each call.
    int lineAt() const {
        int line = 1;
        for (size_t i = 0; i < at && i < text.size(); ++i)
            line += text[i] == '\n';
        return line;
    }

private:
    bool startsWith(const char* prefix) const {
        return text.compare(at, strlen(prefix), prefix) == 0;
    }

    bool skipPast(const char* end, const char* fault, std::string& error) {
        const size_t found = text.find(end, at);
        if (found == std::string::npos) {
            error = fault;
            return false;
        }
        at = found + strlen(end);
        return true;
    }

    void skipSpace() {
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }

    std::string readName() {
        const size_t from = at;
        while (at < text.size() && isNameChar(text[at]))
            ++at;
        return text.substr(from, at - from);
    }

    // Accepts <name>, <name/>, </name> and attributes made of a name, optional spaces, '=',
    // optional spaces and a quoted value. A closing tag may end in spaces but carries no
    // attributes, and a repeated attribute name is refused.
    bool readTag(Tag& tag, std::string& error) {
        tag = Tag();
        ++at; // '<'
        if (at < text.size() && text[at] == '/') {
            tag.closing = true;
            ++at;
        }
        tag.name = readName();
        if (tag.name.empty()) {
            error = "a '<' that does not start a tag";
            return false;
        }
        for (;;) {
            skipSpace();
            if (at >= text.size()) {
                error = "the tag <" + tag.name + "> is not closed";
                return false;
            }
            if (text[at] == '>') {
                ++at;
                return true;
            }
            if (!tag.closing && startsWith("/>")) {
                tag.selfClosing = true;
                at += 2;
                return true;
            }
            if (tag.closing) {
                error = "the closing tag </" + tag.name + "> has more in it";
                return false;
            }
            const std::string attribute = readName();
            skipSpace();
            if (attribute.empty() || at >= text.size() || text[at] != '=') {
                error = "a broken attribute in <" + tag.name + ">";
                return false;
            }
            ++at;
            skipSpace();
            std::string value;
            if (!readQuoted(value, error))
                return false;
            if (tag.attributes.count(attribute) != 0) {
                error = "<" + tag.name + "> has two \"" + attribute + "\" attributes";
                return false;
            }
            tag.attributes[attribute] = value;
        }
    }

    // Single or double quotes; the value ends at the next quote of the same kind, so the other
    // kind may stand inside it unescaped.
    bool readQuoted(std::string& value, std::string& error) {
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
            error = "an attribute's value must be in quotes";
            return false;
        }
        const char quote = text[at++];
        const size_t end = text.find(quote, at);
        if (end == std::string::npos) {
            error = "an attribute's value is not closed";
            return false;
        }
        const std::string raw = text.substr(at, end - at);
        at = end + 1;
        return unescape(raw, value, error);
    }

    static bool unescape(const std::string& raw, std::string& value, std::string& error) {
        value.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '<') {
                error = "a '<' inside an attribute's value";
                return false;
            }
            if (raw[i] != '&') {
                value += raw[i];
                continue;
            }
            const size_t semicolon = raw.find(';', i);
            // The ';' must come within 10 bytes of the '&', so at most 9 bytes lie between them;
            // an '&' with no near ';' is refused rather than kept.
            if (semicolon == std::string::npos || semicolon - i > 10) {
                error = "a broken character reference";
                return false;
            }
            const std::string entity = raw.substr(i + 1, semicolon - i - 1);
            static const std::map<std::string, char> named = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            if (named.count(entity) != 0) {
                value += named.at(entity);
            } else if (entity.size() > 1 && entity[0] == '#') {
                // Only a lowercase 'x' marks hex; with 'X' the digits fail the decimal parse.
                // Example: &#233; gives code 233 and the two bytes appendUtf8 makes for it.
                const bool hex = entity[1] == 'x';
                const std::string digits = entity.substr(hex ? 2 : 1);
                char* end = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                // digits.empty() catches &#x;, where strtoul reads nothing and end already sits on
                // the terminator; &#; never gets here because its entity is one byte.
                if (digits.empty() || *end != '\0' || code == 0 || code > 0x10FFFF ||
                    (code >= 0xD800 && code <= 0xDFFF)) {
                    error = "the character reference &" + entity + "; is not a character";
                    return false;
                }
                appendUtf8(value, code);
            } else {
                error = "the unknown entity &" + entity + ";";
                return false;
            }
            i = semicolon;
        }
        return true;
    }

    const std::string& text;
    size_t at = 0;
};

// Takes only plain decimal digits, so strtoull never sees a sign or a space; ten digits bound the
// parse, and a value above 4294967295, such as 4294967296, is refused. Leading zeros are accepted.
bool readUnsigned(const std::string& word, uint32_t& number) {
    if (word.empty() || word.size() > 10 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// A value the sync text can hold: finite, within the format's range.
bool readValue(const std::string& word, float& value) {
    // The empty check is needed because strtod on an empty word leaves end on the terminator.
    // errno catches a range error strtod reports, and 3e38 stays below the float maximum, so the
    // cast below stays finite.
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(number) ||
        std::fabs(number) > 3.0e38)
        return false;
    value = static_cast<float>(number);
    return true;
}

// present tells an absent attribute from an empty one, since both give an empty string.
std::string attribute(const Scanner::Tag& tag, const char* name, bool& present) {
    auto found = tag.attributes.find(name);
    present = found != tag.attributes.end();
    return present ? found->second : std::string();
}

// What a <key> says, checked.
bool readKey(const Scanner::Tag& tag, RocketKey& key, std::string& error) {
    // Other attributes of a <key> are ignored. The checks run row, value, interpolation, so the
    // first bad one is the one reported.
    bool hasRow = false, hasValue = false, hasWay = false;
    const std::string row = attribute(tag, "row", hasRow);
    const std::string value = attribute(tag, "value", hasValue);
    const std::string way = attribute(tag, "interpolation", hasWay);
    if (!hasRow || !hasValue || !hasWay) {
        error = "a <key> needs row, value and interpolation";
        return false;
    }
    uint32_t wayNumber = 0;
    if (!readUnsigned(row, key.row)) {
        error = "the row \"" + row + "\" is not a whole number from 0 to 4294967295";
        return false;
    }
    if (!readValue(value, key.value)) {
        error = "the value \"" + value + "\" is not a finite number within ±3e38";
        return false;
    }
    if (!readUnsigned(way, wayNumber) || wayNumber > 3) {
        error = "the interpolation \"" + way + "\" is not 0, 1, 2 or 3";
        return false;
    }
    key.way = static_cast<SyncInterpolation>(wayNumber);
    return true;
}

} // namespace

// Tracks go in index order and keys in rising row order, as the map holds them; names are escaped,
// and the interpolation is written as the enum's integer.
std::string RocketXml::write(const RocketTracks& tracks, uint32_t rows) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += "<sync rows=\"" + std::to_string(rows) + "\">\n  <tracks>\n";
    for (size_t i = 0; i < tracks.count(); ++i) {
        text += "    <track name=\"" + escaped(tracks.name(i)) + "\">\n";
        for (const auto& placed : tracks.keys(i)) {
            const RocketKey& key = placed.second;
            text += "      <key row=\"" + std::to_string(key.row) + "\" value=\"" +
                    SyncTextWriter::formatValue(key.value) + "\" interpolation=\"" +
                    std::to_string(static_cast<int>(key.way)) + "\"/>\n";
        }
        text += "    </track>\n";
    }
    text += "  </tracks>\n  <bookmarks/>\n</sync>\n";
    return text;
}

bool RocketXml::read(const std::string& text, RocketTracks& result, uint32_t& resultRows,
                     std::string& error) {
    if (text.size() > largestDocument) {
        error = "line 1: the document is over 64 MiB";
        return false;
    }
    Scanner scanner(text);
    RocketTracks tracks;
    uint32_t rows = 0;
    bool sawSync = false;
    // open is the stack of element names not yet closed; track holds the index of the last <track>
    // added, which the <key>s after it join.
    std::vector<std::string> open;
    size_t track = 0;
    Scanner::Tag tag;
    std::string fault;
    // fail puts the line scanning has reached before the reason and returns false, leaving result
    // and resultRows untouched.
    auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(scanner.lineAt()) + ": " + reason;
        return false;
    };
    while (scanner.next(tag, fault)) {
        if (tag.closing) {
            if (open.empty() || open.back() != tag.name)
                return fail("</" + tag.name + "> closes nothing open");
            open.pop_back();
            continue;
        }
        const std::string parent = open.empty() ? "" : open.back();
        bool present = false;
        // After </sync> the stack is empty again, so any further element, <sync> or not, is
        // refused here.
        if (open.empty()) {
            if (tag.name != "sync" || sawSync)
                return fail("the document is not one <sync> element");
            sawSync = true;
            const std::string count = attribute(tag, "rows", present);
            if (present && !readUnsigned(count, rows))
                return fail("rows=\"" + count + "\" is not a whole number");
        } else if (tag.name == "track" && parent == "tracks" && open.size() == 2) {
            const std::string name = attribute(tag, "name", present);
            if (!present || name.empty())
                return fail("a <track> without a name");
            if (name.size() > longestName)
                return fail("a track name of " + std::to_string(name.size()) +
                            " bytes (255 at most)");
            size_t existing = 0;
            if (tracks.find(name, existing))
                return fail("a second track named \"" + name + "\"");
            track = tracks.add(name);
        } else if (tag.name == "key" && parent == "track" && open.size() == 3) {
            RocketKey key;
            if (!readKey(tag, key, fault))
                return fail(fault);
            if (tracks.keys(track).count(key.row) != 0)
                return fail("two keys on row " + std::to_string(key.row) + " of \"" +
                            tracks.name(track) + "\"");
            tracks.setKey(track, key);
        }
        // Every element that is not self-closing is pushed, skipped ones included, so their
        // closing tags still have to match.
        if (!tag.selfClosing) {
            if (open.size() == deepest)
                return fail("elements nested deeper than 32");
            open.push_back(tag.name);
        }
    }
    // next returns false both at the end and on a fault; only a set fault tells the two apart.
    if (!fault.empty())
        return fail(fault);
    if (!sawSync)
        return fail("no <sync> element");
    if (!open.empty())
        return fail("<" + open.back() + "> is not closed");
    result = tracks;
    resultRows = rows;
    return true;
}
