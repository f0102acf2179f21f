/*
 * Buffers one log line's text and writes it to standard error. C strings and newline characters
 * write out everything pending, while other values only append their text. The destructor ends any
 * unfinished line with a newline. The four factory functions differ only in the level they pass to
 * the constructor.
 */
#include "Debug.h"

#include <iostream>
#include <sstream>

namespace {
// Each number is formatted alone by a fresh stream in its default state (general notation,
// precision 6, classic locale), so no formatting state leaks from one value to the next.
template <typename T> std::string formatNumber(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

RZDebugStream::RZDebugStream(int level) : level(level) {
    (void)this->level;
}

// Text still pending is finished here through the C-string overload, so it is written at once:
// rzDebug() << 3 with no endl writes "3\n". An empty buffer, as after endl, writes nothing more.
RZDebugStream::~RZDebugStream() {
    if (!buffer.empty())
        *this << "\n";
}

// Each C string reaches std::cerr right away. In rzDebug() << "x=" << 3 << endl, "x=" is written
// first, then "3\n" at endl.
RZDebugStream& RZDebugStream::operator<<(const char* text) {
    buffer += text;
    flush();
    return *this;
}

// Only appends, so the text waits for the next C string, newline character or the destructor.
RZDebugStream& RZDebugStream::operator<<(std::string text) {
    buffer += text;
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(bool value) {
    buffer += value ? "true" : "false";
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(char c) {
    buffer += c;
    // A newline character ends the line as endl does.
    if (c == '\n')
        flush();
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(unsigned char c) {
    // Printed as a character, not as its number.
    return *this << static_cast<char>(c);
}

RZDebugStream& RZDebugStream::operator<<(short value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(unsigned short value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(int value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(unsigned int value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(long value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(unsigned long value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(long long value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(unsigned long long value) {
    buffer += formatNumber(value);
    return *this;
}

RZDebugStream& RZDebugStream::operator<<(double value) {
    buffer += formatNumber(value);
    return *this;
}

void RZDebugStream::flush() {
    // An empty buffer makes no call on std::cerr at all.
    if (buffer.empty())
        return;
    std::cerr << buffer;
    buffer.clear();
}

// Returned by value, so the stream lives to the end of the caller's full expression and its
// destructor then ends the line.
RZDebugStream rzDebug() {
    return RZDebugStream(0);
}
RZDebugStream rzWarning() {
    return RZDebugStream(1);
}
RZDebugStream rzError() {
    return RZDebugStream(2);
}
RZDebugStream rzFatal() {
    return RZDebugStream(3);
}
