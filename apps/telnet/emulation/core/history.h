// The scroll-back history: screen rows that left the top of the screen, kept
// as fixed records in a ring inside a growable buffer of the buffer library,
// which spills them to a private temporary file.
#pragma once

#include <cstdint>
#include <string>

#include <platform/types.h>
#include <tvdynbuf.h>

class CScreenRow;

#pragma pack(push, 1)
struct CHistoryCell {
    CHistoryCell() = default;
    WORD attr = 0;
    BYTE glyph = ' ';
};
static_assert(sizeof(CHistoryCell) == 3);

constexpr int HISTORY_COLUMNS = 132;
constexpr int HISTORY_RECORD_SIZE = 404;
constexpr int HISTORY_HEADER_SIZE = 5;

struct CHistoryRecord {
    int GetText(char* dst, int start, int count) const;
    int GetAttrRun(char* dst, WORD* attr, int start, int count) const;

    int32_t used = -1;
    BYTE flags = 0;
    CHistoryCell cells[HISTORY_COLUMNS];
    BYTE unused[3] = {0, 0, 0};
};
static_assert(sizeof(CHistoryRecord) == HISTORY_RECORD_SIZE);
#pragma pack(pop)

// Records the buffer can address.
constexpr int HISTORY_MAX_RECORDS = 0xFFFF;

class CHistoryBuffer {
public:
    explicit CHistoryBuffer(int size = 0);
    ~CHistoryBuffer();
    CHistoryBuffer(const CHistoryBuffer&) = delete;
    CHistoryBuffer& operator=(const CHistoryBuffer&) = delete;

    bool Open(int size = 0);
    bool Close();
    void Reset();
    void AddRow(const CScreenRow* row);
    void Append(const CHistoryRecord* record);
    bool ReadRecord(int n, CHistoryRecord* out);
    CHistoryRecord* ReadHeader(int n);
    bool HasBlinkInRange(int first, int last);
    int GetRowText(int n, char* dst);
    BYTE GetLineSize(int n);

    // Records for a history size in KB: 64-bit arithmetic, clamped to what
    // the buffer can address.
    static int CapacityForKb(DWORD kb);

    int m_handle = -1;
    int m_count = 0;
    int m_capacity = 0;
    int m_start = 0;
    std::string m_fileName;
    CHistoryRecord* m_pWork;
    int m_blinkAnswer = 0;

private:
    int Slot(int n) const { return ((n + m_start) % m_capacity) + 1; }
    // The range the blink answer belongs to; forgotten when rows are added
    // or the history is emptied.
    int m_blinkFirst = -1;
    int m_blinkLast = -1;
};
