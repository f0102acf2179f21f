// The debug stream's exact bytes and the boundaries of its writes.
#include "Debug.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

using Pieces = std::vector<std::string>;

// Numbers wait in the stream. A C string is written together with whatever is pending, and endl
// writes the rest with its newline, giving three pieces here.
TEST(DebugStream, WritesInPiecesAtCStringsNewlinesAndEnd) {
    LogCapture log;
    rzDebug() << "Added new scene. Starttime: " << 0u << ", duration: " << 5000u << endl;
    EXPECT_EQ(log.pieces(), (Pieces{"Added new scene. Starttime: ", "0, duration: ", "5000\n"}));
}

TEST(DebugStream, DestructorEndsPendingLineOnly) {
    {
        LogCapture log;
        // A stream that never received anything writes nothing when destroyed. One holding 42 ends
        // the line itself.
        rzDebug();
        EXPECT_TRUE(log.pieces().empty());
    }
    {
        LogCapture log;
        rzDebug() << 42;
        EXPECT_EQ(log.pieces(), (Pieces{"42\n"}));
    }
    {
        // A C string ends nothing: the next line continues on the same line.
        LogCapture log;
        // The C string was already written, so this stream's destructor has nothing pending and
        // adds no newline.
        rzDebug() << "abc";
        rzDebug() << "def" << endl;
        EXPECT_EQ(log.text(), "abcdef\n");
    }
    {
        LogCapture log;
        // Each endl writes its own newline, so the destructor has nothing left to end.
        rzDebug() << endl << endl;
        EXPECT_EQ(log.text(), "\n\n");
    }
}

TEST(DebugStream, CharactersFlushOnlyAtNewline) {
    LogCapture log;
    {
        RZDebugStream stream = rzWarning();
        // A char waits until a newline char arrives. An unsigned char also counts as a character,
        // so 65 then 10 write A and a newline as one piece.
        stream << 'x';
        EXPECT_TRUE(log.pieces().empty());
        stream << '\n';
        EXPECT_EQ(log.pieces(), (Pieces{"x\n"}));
        stream << static_cast<unsigned char>(65) << static_cast<unsigned char>(10);
        EXPECT_EQ(log.pieces(), (Pieces{"x\n", "A\n"}));
    }
    // Leaving the scope adds no third piece, since the last newline emptied the stream.
    EXPECT_EQ(log.pieces().size(), 2u);
}

TEST(DebugStream, StringWithNewlineWaitsForFlush) {
    LogCapture log;
    {
        RZDebugStream stream = rzError();
        // Unlike a char, a newline inside a std::string flushes nothing. The destructor writes the
        // whole string and one closing newline.
        stream << std::string("one\ntwo");
        EXPECT_TRUE(log.pieces().empty());
    }
    EXPECT_EQ(log.text(), "one\ntwo\n");
}

TEST(DebugStream, FormatsValues) {
    struct Case {
        std::string expected;
        void (*insert)(RZDebugStream&);
    };
    // Booleans print as words and integers in full at every width. Doubles print with six
    // significant digits: 3.14159265 gives 3.14159 and 1e7 gives 1e+07.
    const Case cases[] = {
        {"true", [](RZDebugStream& s) { s << true; }},
        {"false", [](RZDebugStream& s) { s << false; }},
        {"-5", [](RZDebugStream& s) { s << static_cast<short>(-5); }},
        {"65535", [](RZDebugStream& s) { s << static_cast<unsigned short>(65535); }},
        {"4294967295", [](RZDebugStream& s) { s << 4294967295u; }},
        {"-1", [](RZDebugStream& s) { s << -1; }},
        {"-7", [](RZDebugStream& s) { s << -7L; }},
        {"18446744073709551615", [](RZDebugStream& s) { s << 18446744073709551615UL; }},
        // The fixed-width and size types, whatever long's width (32 bits on Windows).
        {"-9223372036854775808", [](RZDebugStream& s) { s << INT64_MIN; }},
        {"18446744073709551615", [](RZDebugStream& s) { s << UINT64_MAX; }},
        {"18446744073709551615", [](RZDebugStream& s) { s << static_cast<size_t>(SIZE_MAX); }},
        {"1234567", [](RZDebugStream& s) { s << 1234567; }},
        {"0.1", [](RZDebugStream& s) { s << 0.1; }},
        {"100", [](RZDebugStream& s) { s << 100.0; }},
        {"2.5", [](RZDebugStream& s) { s << 2.5; }},
        {"3.14159", [](RZDebugStream& s) { s << 3.14159265; }},
        {"1e+07", [](RZDebugStream& s) { s << 1e7; }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        {
            RZDebugStream stream(0);
            c.insert(stream);
        }
        EXPECT_EQ(log.text(), c.expected + "\n");
    }
}

TEST(DebugStream, AllLevelsWriteTheSame) {
    for (RZDebugStream (*factory)() : {rzDebug, rzWarning, rzError, rzFatal}) {
        LogCapture log;
        // No level adds a prefix or changes where the pieces break.
        factory() << "level " << 3 << endl;
        EXPECT_EQ(log.pieces(), (Pieces{"level ", "3\n"}));
    }
}
