// LogCapture: records what the debug stream writes to std::cerr while it lives, piece by piece
// (one entry per write the stream makes), and restores std::cerr afterwards.
#pragma once

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    std::string text() const;
    const std::vector<std::string>& pieces() const { return buffer.pieces; }
    // The text split at newlines; a trailing partial line is kept.
    std::vector<std::string> lines() const;
    bool contains(const std::string& needle) const {
        return text().find(needle) != std::string::npos;
    }

private:
    struct PieceBuffer : std::streambuf {
        std::vector<std::string> pieces;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int_type overflow(int_type c) override;
    };
    PieceBuffer buffer;
    std::streambuf* previous;
};
