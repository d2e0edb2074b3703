/*
 * Checks how the Telnet session record is allocated, what a new one holds, and how its state word
 * is read and changed. The fixture allocates a record without an instance and makes it the current
 * one; calls that are then given a null session have to act on that record. The tests plant field
 * values directly, make one call and compare the fields afterwards.
 */
#include "tnsession.h"

#include <platform/win32.h>

#include <tvtoolbox.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SessionFlags : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = TNINIT_AllocSession(nullptr);
        ASSERT_NE(session_, nullptr);
        TN_SetSession(session_);
    }
    void TearDown() override { TNINIT_FreeSession(session_); }
    TNSESSION* session_ = nullptr;
};

TEST_F(SessionFlags, RecordIsTaggedAndEmpty) {
    EXPECT_STREQ(session_->tag, "TNDS");
    EXPECT_EQ(session_->state, 0u);
    EXPECT_EQ(session_->connection, nullptr);
    EXPECT_EQ(session_->logFile[0], '\0');
}

// The record is a block of the session's own sub-allocation heap, and lives
// there until it is freed.
TEST_F(SessionFlags, RecordComesFromTheSessionHeap) {
    DWORD heap = 0;
    // With the heap still 0, this call has to answer the heap the session already uses; a new one
    // would fail the next comparison.
    ASSERT_EQ(TVH_SubInitialize(&heap, 4096), 1);
    EXPECT_EQ(session_->heap, heap);
    HGLOBAL block = GlobalHandle(session_);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TVH_SubSize(block), sizeof(TNSESSION));
    EXPECT_EQ(session_->connectedIcon, nullptr) << "no instance: no icons";
    EXPECT_EQ(session_->idleIcon, nullptr);
}

TEST(SessionRecord, IconsComeFromTheInstance) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    TNSESSION* session = TNINIT_AllocSession(instance);
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->connectedIcon, nullptr);
    EXPECT_NE(session->idleIcon, nullptr);
    EXPECT_NE(session->connectedIcon, session->idleIcon);
    // LoadIconA hands out one shared handle per resource, so loading the same id again gives a
    // handle that can be compared with the record's.
    EXPECT_EQ(session->connectedIcon, LoadIconA(instance, MAKEINTRESOURCE(101)));
    EXPECT_EQ(session->idleIcon, LoadIconA(instance, MAKEINTRESOURCE(100)));
    // The range starts at logFile and has the length of both arrays, so it covers recordingFile
    // only while that member follows directly.
    const BYTE* record = reinterpret_cast<const BYTE*>(session->logFile);
    EXPECT_TRUE(std::all_of(record, record + sizeof session->logFile + sizeof session->recordingFile,
                            [](BYTE b) { return b == 0; }))
        << "zero-filled";
    TNINIT_FreeSession(session);
}

// One call and its outcome. With only TNS_CONNECTED set, testing for TNS_CONNECTED | TNS_TRACE
// answers 0 because one bit is missing, while testing for no bits at all answers 1.
struct FlagCase {
    DWORD before;
    UINT mode;
    DWORD bits;
    DWORD result;
    DWORD after;
};

// Mode 0 clears and 64 sets, both answering the word as it was; mode 2 tests
// that every bit is set; any other mode only answers the word.
constexpr FlagCase kFlagCases[] = {
    {0, TNSF_TEST, 0, 1, 0},
    {TNS_CONNECTED, TNSF_TEST, TNS_CONNECTED, 1, TNS_CONNECTED},
    {TNS_CONNECTED, TNSF_TEST, TNS_CONNECTED | TNS_TRACE, 0, TNS_CONNECTED},
    {TNS_CONNECTED | TNS_TRACE, TNSF_TEST, TNS_CONNECTED | TNS_TRACE, 1, TNS_CONNECTED | TNS_TRACE},
    {0, TNSF_SET, TNS_CONNECTING, 0, TNS_CONNECTING},
    {TNS_CONNECTING, TNSF_SET, TNS_CONNECTING, TNS_CONNECTING, TNS_CONNECTING},
    {TNS_CONNECTING | TNS_TRACE, TNSF_CLEAR, TNS_CONNECTING, TNS_CONNECTING | TNS_TRACE, TNS_TRACE},
    {TNS_TRACE, TNSF_CLEAR, TNS_CONNECTING, TNS_TRACE, TNS_TRACE},
    {TNS_PAUSED, 1, TNS_PAUSED | TNS_LOCAL, TNS_PAUSED, TNS_PAUSED},
    {TNS_PAUSED, 3, 0, TNS_PAUSED, TNS_PAUSED},
};

TEST_F(SessionFlags, ModesTable) {
    for (const auto& c : kFlagCases) {
        session_->state = c.before;
        EXPECT_EQ(TN_SessionFlags(nullptr, c.mode, c.bits), c.result) << "mode " << c.mode << " bits " << c.bits;
        EXPECT_EQ(session_->state, c.after) << "mode " << c.mode << " bits " << c.bits;
    }
}

TEST_F(SessionFlags, FrameWindowIsStoredAndPadForgotten) {
    // A non-null pad is planted first, otherwise the null check below would pass even if the call
    // left the field alone.
    session_->buttonPad = reinterpret_cast<HWND>(0x1234);
    TNINIT_SetFrameWindow(nullptr, reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(session_->mainWindow, reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(session_->buttonPad, nullptr);
}

}  // namespace
