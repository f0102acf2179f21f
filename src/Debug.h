// RZDebugStream: one log line on standard error, built with << and ended with endl.
// Made per line by rzDebug/rzWarning/rzError/rzFatal and dropped at the end of the statement;
// nothing is prefixed or filtered, the level is only recorded. Never fails, never throws.
#pragma once

#include <string>

class RZDebugStream {
public:
    explicit RZDebugStream(int level);
    ~RZDebugStream();

    // C strings write everything pending at once; other values only append.
    RZDebugStream& operator<<(const char* text);
    RZDebugStream& operator<<(std::string text);
    RZDebugStream& operator<<(bool value);
    RZDebugStream& operator<<(char c);
    RZDebugStream& operator<<(unsigned char c);
    RZDebugStream& operator<<(short value);
    RZDebugStream& operator<<(unsigned short value);
    RZDebugStream& operator<<(int value);
    RZDebugStream& operator<<(unsigned int value);
    RZDebugStream& operator<<(long value);
    RZDebugStream& operator<<(unsigned long value);
    // 64-bit values where long has 32 bits (Windows): int64_t, uint64_t, size_t.
    RZDebugStream& operator<<(long long value);
    RZDebugStream& operator<<(unsigned long long value);
    RZDebugStream& operator<<(double value);
    RZDebugStream& operator<<(RZDebugStream& (*manipulator)(RZDebugStream&)) {
        return manipulator(*this);
    }

    // Writes the pending text to std::cerr in one insertion and empties the buffer.
    void flush();

private:
    std::string buffer;
    int level;
};

RZDebugStream rzDebug();
RZDebugStream rzWarning();
RZDebugStream rzError();
RZDebugStream rzFatal();

// Ends a line: appends a newline and writes it out.
inline RZDebugStream& endl(RZDebugStream& stream) {
    return stream << "\n";
}
