// The scroll-back history and its buffer library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/history.h"
#include "core/neighbours/settings.h"
#include "core/screenrow.h"
#include "doubles/neighbours_double.h"

namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }

    // A screen row holding the text with one attribute word.
    static void Fill(CScreenRow* row, const std::string& text, WORD attr = 0, BYTE flags = 0) {
        // The cells are made on the first call and reused afterwards. The loop below does not
        // check the capacity, so the text must fit the row.
        row->AllocCells();
        for (size_t i = 0; i < text.size(); ++i) {
            row->m_pCells[i].glyph = static_cast<BYTE>(text[i]);
            row->m_pCells[i].host = static_cast<BYTE>(text[i]);
            row->m_pCells[i].attr = attr;
            row->m_pCells[i].ext = 0x1;
        }
        // Ends the row at the new text; cells left over from a longer earlier text lie beyond it
        // and do not count.
        row->m_used = static_cast<int>(text.size());
        row->m_flags = flags;
    }

    std::string Text(CHistoryBuffer& h, int n) {
        char buf[HISTORY_COLUMNS + 1] = {};
        // The returned length, not a terminator, decides how much of the buffer is used, so a
        // length of 0 gives an empty string.
        const int len = h.GetRowText(n, buf);
        return std::string(buf, static_cast<size_t>(len));
    }
};

// The figures fit records of 404 bytes, rounded down: 100 KB is 102400 bytes and holds 253. Beyond
// that the count is capped at 65535, so 64000 KB and the largest DWORD end at the same capacity.
TEST_F(History, CapacityFollowsTheSizeInKilobytes) {
    struct CASE {
        DWORD kb;
        int capacity;
    };
    const CASE cases[] = {{0, 0}, {1, 2}, {100, 253}, {10240, 25954}, {64000, 65535}, {0xFFFFFFFFu, 65535}};
    for (const auto& c : cases) EXPECT_EQ(CHistoryBuffer::CapacityForKb(c.kb), c.capacity) << c.kb;
}

TEST_F(History, HundredKilobytesHold253Records) {
    // The size must be set before the buffer is constructed, because the capacity is fixed there.
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 100);
    CHistoryBuffer h;
    EXPECT_EQ(h.m_capacity, 253);
    CScreenRow row;
    for (int i = 0; i < 254; ++i) {
        Fill(&row, "row " + std::to_string(i));
        h.AddRow(&row);
    }
    EXPECT_EQ(h.m_count, 253);
    // Index 0 is the oldest record kept. The 254th row pushed out row 0, so the numbering now
    // starts at row 1 and ends at index 252.
    EXPECT_EQ(Text(h, 0), "row 1");
    EXPECT_EQ(Text(h, 252), "row 253");
}

TEST_F(History, NoSizeMeansNoHistory) {
    CHistoryBuffer h;
    CScreenRow row;
    Fill(&row, "x");
    // With a capacity of 0 an added row is dropped without an error.
    h.AddRow(&row);
    EXPECT_EQ(h.m_capacity, 0);
    EXPECT_EQ(h.m_count, 0);
    EXPECT_EQ(Text(h, 0), "");
}

TEST_F(History, RowsKeepAttributesAndGlyphsButNotHostCharacters) {
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 10);
    CHistoryBuffer h;
    CScreenRow row;
    // The flag byte 0x20 holds line size 1 in its upper three bits, since 0x20 shifted right by 5
    // is 1.
    Fill(&row, std::string(80, 'q'), 0x0401, 0x20);
    h.AddRow(&row);
    CHistoryRecord r;
    ASSERT_TRUE(h.ReadRecord(0, &r));
    EXPECT_EQ(r.used, 80);
    EXPECT_EQ(r.cells[79].attr, 0x0401);
    EXPECT_EQ(r.cells[79].glyph, 'q');
    // The record is zero past the used part, so nothing from outside the row shows up there.
    EXPECT_EQ(r.cells[80].glyph, 0);
    EXPECT_EQ(h.GetLineSize(0), 1);
    char run[HISTORY_COLUMNS + 1];
    WORD attr = 0;
    // Asking for 20 cells from column 70 gives only 10, because the run stops at the used length
    // of 80.
    EXPECT_EQ(r.GetAttrRun(run, &attr, 70, 20), 10);
    EXPECT_EQ(attr, 0x0401);
}

TEST_F(History, AnEmptyRowGivesAnEmptyText) {
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 10);
    CHistoryBuffer h;
    CScreenRow row;
    // This row never got a cell array, so adding it must cope with missing cells. It still takes
    // up a record, which keeps blank lines in the history.
    h.AddRow(&row);
    EXPECT_EQ(h.m_count, 1);
    EXPECT_EQ(Text(h, 0), "");
}

// If the first answer were kept, the later blinking row would go unnoticed. The ring holds two
// records, so the third row drops the oldest plain one and leaves a plain and a blinking row in
// the range.
TEST_F(History, BlinkAnswerIsForgottenWhenRowsAreAdded) {
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 1);
    CHistoryBuffer h;
    ASSERT_EQ(h.m_capacity, 2);
    CScreenRow plain, blinking;
    Fill(&plain, "a");
    Fill(&blinking, "b", 0x1000, ROW_BLINK);
    h.AddRow(&plain);
    h.AddRow(&plain);
    EXPECT_FALSE(h.HasBlinkInRange(0, 1));
    h.AddRow(&blinking);
    EXPECT_TRUE(h.HasBlinkInRange(0, 1));
    h.Reset();
    EXPECT_FALSE(h.HasBlinkInRange(0, 1));
}

TEST_F(History, TheTemporaryFileIsPrivateAndGoneAfterClose) {
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 4);
    CHistoryBuffer h;
    ASSERT_FALSE(h.m_fileName.empty());
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests that the name
    // begins with the folder.
    EXPECT_EQ(h.m_fileName.rfind(std::string(tmp), 0), 0u) << h.m_fileName;
    EXPECT_NE(h.m_fileName.find("/tl"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(h.m_fileName.c_str(), &st), 0);
    // Only the owner may read or write the file, as it holds screen contents.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Copied first, so that the check after Close does not depend on what Close leaves in the
    // member.
    const std::string name = h.m_fileName;
    h.Close();
    EXPECT_NE(access(name.c_str(), F_OK), 0);
}

TEST_F(History, TheFileLiesInTheHistoryFolderWhenOneIsSet) {
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/hist";
    // The result is ignored because a folder left from an earlier run serves just as well.
    mkdir(folder.c_str(), 0700);
    emutest::SetTextSetting(EMUSET_HISTORY_DIR, folder);
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 4);
    CHistoryBuffer h;
    EXPECT_EQ(h.m_fileName.rfind(folder + "/tl", 0), 0u) << h.m_fileName;
}

// When the file cannot be created the capacity is 0 despite the size asked for, so later adds and
// queries take the same path as a history that is switched off.
TEST_F(History, AFailedOpenLeavesNoCapacity) {
    emutest::SetTextSetting(EMUSET_HISTORY_DIR, "/nonexistent/folder");
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 100);
    CHistoryBuffer h;
    EXPECT_EQ(h.m_handle, -1);
    EXPECT_EQ(h.m_capacity, 0);
    CScreenRow row;
    Fill(&row, "x");
    h.AddRow(&row);
    EXPECT_EQ(h.m_count, 0);
    EXPECT_FALSE(h.HasBlinkInRange(0, 0));
}

// Every failure is reported as -1: missing parameters, a file that cannot be opened, and a handle
// that no buffer was given.
TEST_F(History, TheBufferLibraryRefusesBadCalls) {
    EXPECT_EQ(VBUF_Create(nullptr), -1);
    VBUFPARAMS p{};
    p.capacity = 2;
    p.recordSize = 4;
    std::strcpy(p.fileName, "/nonexistent/file");
    EXPECT_EQ(VBUF_Create(&p), -1);
    char buf[4];
    EXPECT_EQ(VBUF_Read(12345, 1, 1, buf, 4), -1);
    EXPECT_EQ(VBUF_Add(12345, 1, buf, 4), -1);
    EXPECT_EQ(VBUF_Destroy(12345), -1);
}

}  // namespace

namespace {

// Records wait in memory and reach the file in blocks: every record reads
// back the same whether it still waits, was written, or wrapped round the
// ring, for rings smaller and larger than one block.
TEST_F(History, RecordsReadBackWhetherWaitingWrittenOrWrapped) {
    struct CASE {
        DWORD kb;
        int added;
    };
    // 10 KB gives a ring of 25 records and 100 KB one of 253. Adding 25 just fills the small ring
    // and 100 fills it four times; 63, 64 and 65 step across a count of 64; 517 goes twice round
    // the large ring and 11 records further.
    const CASE cases[] = {{10, 3}, {10, 25}, {10, 100}, {100, 63}, {100, 64}, {100, 65}, {100, 300}, {100, 517}};
    for (const auto& c : cases) {
        emutest::SetIntSetting(EMUSET_HISTORY_SIZE, static_cast<int>(c.kb));
        CHistoryBuffer h;
        CScreenRow row;
        for (int i = 0; i < c.added; ++i) {
            Fill(&row, "row " + std::to_string(i));
            h.AddRow(&row);
            const int newest = h.m_count - 1;
            // Reads each record straight after it was added, when it may still be waiting in
            // memory.
            ASSERT_EQ(Text(h, newest), "row " + std::to_string(i)) << c.kb << " KB after " << i;
        }
        // Number of the oldest row still kept: 300 added to a ring of 253 leaves row 47 at index
        // 0.
        const int first = c.added - h.m_count;
        for (int n = 0; n < h.m_count; ++n)
            EXPECT_EQ(Text(h, n), "row " + std::to_string(first + n)) << c.kb << " KB, " << c.added << " added, " << n;
    }
}

}  // namespace
