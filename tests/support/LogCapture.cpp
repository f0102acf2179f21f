/*
 * Swaps std::cerr's buffer for a PieceBuffer while the capture lives. Each bulk write becomes one
 * piece and each single character becomes a piece of its own; text and lines join the pieces on
 * demand.
 */
#include "LogCapture.h"

#include <iostream>

LogCapture::LogCapture() {
    previous = std::cerr.rdbuf(&buffer);
}

LogCapture::~LogCapture() {
    std::cerr.rdbuf(previous);
}

std::streamsize LogCapture::PieceBuffer::xsputn(const char* s, std::streamsize n) {
    pieces.emplace_back(s, static_cast<size_t>(n));
    return n;
}

LogCapture::PieceBuffer::int_type LogCapture::PieceBuffer::overflow(int_type c) {
    // An unbuffered streambuf sends every single-character put here; eof is not stored.
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        pieces.emplace_back(1, traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

std::string LogCapture::text() const {
    std::string all;
    for (const std::string& piece : buffer.pieces)
        all += piece;
    return all;
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> result;
    std::istringstream in(text());
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}
