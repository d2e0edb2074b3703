/*
 * Checks the FILEIO line reader by writing small files on the test's drive C and reading them back
 * through its open, read, seek and close calls. A table of cases pairs a file's bytes and a buffer
 * size with the lines expected, and one helper runs the whole cycle for each row. Two further
 * tests hold a reader open themselves, to look at rewinding and at arguments that must be refused.
 * A null from the read call means that no line was given, whether at the end or for a bad
 * argument.
 */
#include "fileio.h"
#include "testhost.h"

#include <string>
#include <vector>

namespace {

class LineReader : public SessionTest {
protected:
    // Every line the reader gives for `text`, read with buffers of `size`.
    std::vector<std::string> Lines(const std::string& text, int size) {
        // Written by its host path and opened below by its DOS path; both name the same file.
        tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/LINES.TXT", text);
        FILEIO_READER reader;
        EXPECT_EQ(FILEIO_Open("C:\\TEST\\LINES.TXT", &reader), &reader);
        std::vector<std::string> lines;
        std::vector<char> line(static_cast<size_t>(size));
        while (FILEIO_ReadLine(&reader, line.data(), size)) {
            lines.emplace_back(line.data());
            // Stops a reader that never reports the end, so that the case fails on its lines and
            // does not hang.
            if (lines.size() > 1000) break;
        }
        FILEIO_Close(&reader);
        return lines;
    }
};

struct ReaderCase {
    const char* name;
    std::string text;
    // Counts the terminator, so a read gives at most size - 1 characters: 300 characters read with
    // 129 come as 128, 128 and 44.
    int size;
    std::vector<std::string> lines;
};

// In "ab\rcdef\n" with size 5 the carriage return takes no room: "abcd" fills the buffer and "ef"
// is left for the next read. The rows with 2045 and 2046 characters both have 2046 bytes in front
// of the byte they are about, a line feed or an end mark.
const ReaderCase kCases[] = {
    {"two lines with CR LF", "one\r\ntwo\r\n", 80, {"one", "two"}},
    {"carriage returns anywhere", "o\rne\r\n\rtwo\n", 80, {"one", "two"}},
    {"end of file mark", "line\x1Amore text\r\n", 80, {"line"}},
    {"end of file mark after a line", "line\r\n\x1Amore\r\n", 80, {"line"}},
    {"last line without a line feed", "one\r\ntwo", 80, {"one", "two"}},
    {"long line in pieces", std::string(300, 'x') + "\n", 129,
     {std::string(128, 'x'), std::string(128, 'x'), std::string(44, 'x')}},
    {"line of exactly size - 1", std::string(128, 'y') + "\nnext\n", 129, {std::string(128, 'y'), "next"}},
    {"empty lines stay", "a\n\nb\n", 80, {"a", "", "b"}},
    {"empty file", "", 80, {}},
    {"across buffer fills", std::string(3000, 'z') + "\nend\n", 4000, {std::string(3000, 'z'), "end"}},
    // A full line ends at the next byte that is text: carriage returns, a
    // line feed or the end-of-file mark after it still belong to it.
    {"full line then CR CR LF", "abcd\r\r\nnext\n", 5, {"abcd", "next"}},
    {"full line then a CR inside", "ab\rcdef\n", 5, {"abcd", "ef"}},
    {"full line then end of file mark", "abcd\x1Amore\n", 5, {"abcd"}},
    {"line feed split from its CR by a buffer fill", std::string(2045, 'q') + "\r\nlast", 3000,
     {std::string(2045, 'q'), "last"}},
    {"end of file mark after a buffer fill", std::string(2046, 'm') + "\x1A" + "after\n", 3000,
     {std::string(2046, 'm')}},
    {"only carriage returns", "\r\r\r", 80, {}},
};

TEST_F(LineReader, Cases) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.text, c.size), c.lines);
    }
}

TEST_F(LineReader, RewindReadsFromTheStartAgain) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/R.TXT", "first\nsecond\x1Ahidden\n");
    FILEIO_READER reader;
    ASSERT_NE(FILEIO_Open("C:\\TEST\\R.TXT", &reader), nullptr);
    char line[80];
    ASSERT_NE(FILEIO_ReadLine(&reader, line, sizeof line), nullptr);
    ASSERT_NE(FILEIO_ReadLine(&reader, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "second");
    EXPECT_EQ(FILEIO_ReadLine(&reader, line, sizeof line), nullptr);
    EXPECT_EQ(FILEIO_ReadLine(&reader, line, sizeof line), nullptr) << "nothing after the mark until rewound";
    // The seek must also undo the end state that the 0x1A left, or the next read would still give
    // null.
    EXPECT_EQ(FILEIO_Seek(&reader, 0, 0), 0);
    ASSERT_NE(FILEIO_ReadLine(&reader, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "first");
    FILEIO_Close(&reader);
}

TEST_F(LineReader, MissingFileAndBadArguments) {
    FILEIO_READER reader;
    EXPECT_EQ(FILEIO_Open("C:\\TEST\\NONE.TXT", &reader), nullptr);
    EXPECT_EQ(FILEIO_Seek(nullptr, 0, 0), -1);
    char line[4];
    EXPECT_EQ(FILEIO_ReadLine(nullptr, line, sizeof line), nullptr);
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/Z.TXT", "abc\n");
    ASSERT_NE(FILEIO_Open("C:\\TEST\\Z.TXT", &reader), nullptr);
    // The file does hold a line, so the null comes from the size: 0 leaves no room even for a
    // terminator.
    EXPECT_EQ(FILEIO_ReadLine(&reader, line, 0), nullptr);
    FILEIO_Close(&reader);
    // Passes if it merely returns: closing a null reader has to be harmless.
    FILEIO_Close(nullptr);
}

}  // namespace
