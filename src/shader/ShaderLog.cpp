/*
 * Parses a driver's info log, line by line, into ShaderMessages. Each trimmed line is tried
 * against the Mesa, NVIDIA and ANGLE forms in that order, using a small Cursor that advances only
 * on a match. A line that no form matches is kept whole, without a line number. The driver's line
 * is moved by the compiler's or the preprocessor's shift and clamped to the author's text, and a
 * message whose text starts with "warning" is flagged.
 */
#include "ShaderLog.h"

#include <algorithm>
#include <sstream>

namespace {

// A reader over one log line, for the drivers' forms below (hand-written: with std::regex this
// one file took 7-8 s to compile in each of the four builds, and the browser's program carried
// the regex engine).
class Cursor {
public:
    // The cursor holds a reference, so the text must outlive it, as each reader's local line does.
    explicit Cursor(const std::string& text) : text(text) {}

    void skipSpaces() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    bool literal(const char* word) {
        const size_t length = std::char_traits<char>::length(word);
        // At the end of the text compare sees an empty remainder, so a literal past the end fails
        // without throwing.
        if (text.compare(at, length, word) != 0)
            return false;
        at += length;
        return true;
    }
    // One or more digits; the value saturates rather than overflows.
    bool number(int* value = nullptr) {
        const size_t first = at;
        long long read = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // The cap keeps the value within an int: "99999999999" reads as 1000000000.
            read = std::min<long long>(read * 10 + (text[at] - '0'), 1000000000);
            ++at;
        }
        // The value is written even when no digit was read (it is then 0). This is why parse
        // resets driverLine after a failed match.
        if (value != nullptr)
            *value = static_cast<int>(read);
        return at > first;
    }
    std::string rest() const { return text.substr(at); }

private:
    const std::string& text;
    size_t at = 0;
};

// Mesa "0:12(5): message": the driver's line and the message.
bool readMesa(const std::string& line, int& driverLine, std::string& text) {
    Cursor cursor(line);
    cursor.skipSpaces();
    // "0:12(5): error: `foo' undeclared" gives driverLine 12 and the text "error: `foo'
    // undeclared". The leading number and the number in brackets are read and dropped.
    if (!(cursor.number() && cursor.literal(":") && cursor.number(&driverLine) &&
          cursor.literal("(") && cursor.number() && cursor.literal("):")))
        return false;
    cursor.skipSpaces();
    text = cursor.rest();
    return true;
}

// NVIDIA "0(12) : message".
bool readNvidia(const std::string& line, int& driverLine, std::string& text) {
    Cursor cursor(line);
    cursor.skipSpaces();
    // "0(12) : error C1008: undefined variable" gives 12 and the text "error C1008: undefined
    // variable". Spaces may come before the colon.
    if (!(cursor.number() && cursor.literal("(") && cursor.number(&driverLine) &&
          cursor.literal(")")))
        return false;
    cursor.skipSpaces();
    if (!cursor.literal(":"))
        return false;
    cursor.skipSpaces();
    text = cursor.rest();
    return true;
}

// ANGLE's "ERROR: " or "WARNING: ", read as "error" or "warning".
bool readSeverity(Cursor& cursor, std::string& severity) {
    cursor.skipSpaces();
    if (cursor.literal("ERROR:"))
        severity = "error";
    else if (cursor.literal("WARNING:"))
        severity = "warning";
    else
        return false;
    cursor.skipSpaces();
    return true;
}

// ANGLE "ERROR: 0:12: message"; it writes "0:?" where it knows no line (-1).
bool readAngle(const std::string& line, int& driverLine, std::string& text) {
    Cursor cursor(line);
    std::string severity;
    if (!(readSeverity(cursor, severity) && cursor.number() && cursor.literal(":")))
        return false;
    // "ERROR: 0:12: 'foo' : undeclared identifier" gives 12 and "error: 'foo' : undeclared
    // identifier". "0:?" gives -1, which parse keeps without a line.
    if (cursor.literal("?"))
        driverLine = -1;
    else if (!cursor.number(&driverLine))
        return false;
    if (!cursor.literal(":"))
        return false;
    cursor.skipSpaces();
    text = severity + ": " + cursor.rest();
    return true;
}

// glslang's closing count, "ERROR: 2 compilation errors.  No code generated."
bool isAngleCount(const std::string& line) {
    Cursor cursor(line);
    std::string severity;
    // This matches only the plural wording: "ERROR: 2 compilation errors." is dropped as a count.
    return readSeverity(cursor, severity) && cursor.number() &&
           (cursor.literal(" compilation errors.") || cursor.literal(" compilation warnings."));
}

std::string lowered(std::string word) {
    for (char& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

std::vector<ShaderMessage> ShaderLog::parse(const std::string& log, LineShift shift,
                                            int authorLines) {
    std::vector<ShaderMessage> messages;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || isAngleCount(line))
            continue;
        ShaderMessage message;
        int driverLine = -1;
        if (!readMesa(line, driverLine, message.text) &&
            !readNvidia(line, driverLine, message.text) &&
            !readAngle(line, driverLine, message.text)) {
            // A reader that failed part way through may already have written a number into
            // driverLine.
            driverLine = -1;
            message.text = line;
        }
        if (driverLine >= 0) {
            // A message that mentions "preprocessor" takes the preprocessor's shift; any other
            // message takes the compiler's.
            const bool preprocessor = message.text.find("preprocessor") != std::string::npos;
            const int authorLine =
                driverLine + (preprocessor ? shift.preprocessor : shift.compiler);
            message.line =
                authorLine < 1 ? 0 : (authorLine > authorLines ? authorLines : authorLine);
        }
        // The test looks only at the start of the text and ignores case. So an unparsed line
        // beginning "Warning" counts, as does ANGLE's "warning: " text.
        message.warning = lowered(message.text).rfind("warning", 0) == 0;
        messages.push_back(message);
    }
    return messages;
}

std::string ShaderLog::format(const std::string& file, const ShaderMessage& message) {
    if (message.line <= 0)
        return file + ": " + message.text;
    return file + ":" + std::to_string(message.line) + ": " + message.text;
}

int ShaderLog::countLines(const std::string& text) {
    int count = 0;
    for (char c : text)
        count += c == '\n' ? 1 : 0;
    // Example: "a\nb" and "a\nb\n" both count 2, and "" counts 0.
    if (!text.empty() && text.back() != '\n')
        ++count;
    return count;
}
