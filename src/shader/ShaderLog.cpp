#include "ShaderLog.h"

#include <regex>
#include <sstream>

namespace {

// The three forms, each with the driver's line and the message after it.
const std::regex& mesaForm() {
    static const std::regex form(R"(^\s*\d+:(\d+)\(\d+\):\s*(.*)$)");
    return form;
}
const std::regex& nvidiaForm() {
    static const std::regex form(R"(^\s*\d+\((\d+)\)\s*:\s*(.*)$)");
    return form;
}
const std::regex& angleForm() {
    // ANGLE writes "0:?" where it knows no line.
    static const std::regex form(R"(^\s*(ERROR|WARNING):\s*\d+:(\d+|\?):\s*(.*)$)");
    return form;
}
const std::regex& angleCount() {
    static const std::regex form(
        R"(^\s*(ERROR|WARNING):\s*\d+ compilation (errors|warnings)\..*$)");
    return form;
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
        if (line.empty() || std::regex_match(line, angleCount()))
            continue;
        ShaderMessage message;
        int driverLine = -1;
        std::smatch found;
        if (std::regex_match(line, found, mesaForm()) ||
            std::regex_match(line, found, nvidiaForm())) {
            driverLine = std::stoi(found[1].str());
            message.text = found[2].str();
        } else if (std::regex_match(line, found, angleForm())) {
            driverLine = found[2].str() == "?" ? -1 : std::stoi(found[2].str());
            message.text = lowered(found[1].str()) + ": " + found[3].str();
        } else {
            message.text = line;
        }
        if (driverLine >= 0) {
            const bool preprocessor = message.text.find("preprocessor") != std::string::npos;
            const int authorLine =
                driverLine + (preprocessor ? shift.preprocessor : shift.compiler);
            message.line =
                authorLine < 1 ? 0 : (authorLine > authorLines ? authorLines : authorLine);
        }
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
    if (!text.empty() && text.back() != '\n')
        ++count;
    return count;
}
