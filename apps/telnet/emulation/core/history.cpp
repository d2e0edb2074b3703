/*
 * Stores rows that leave the screen as fixed-size records and reads them back by row number, 0
 * being the oldest. Open sizes the ring from a setting and creates its backing file; AddRow packs
 * a row into m_pWork, and Append hands it to the buffer library and advances the ring. The readers
 * turn a row number into a record number through Slot. GetRowText, GetLineSize, ReadHeader and
 * AddRow share m_pWork, so a pointer from ReadHeader holds its row until the next of these calls.
 */
#include "history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "neighbours/settings.h"
#include "screenrow.h"

// A negative start still counts against the length: start -5 with count 10 gives columns 0 to 4.
// dst needs room for the terminating zero as well.
int CHistoryRecord::GetText(char* dst, int start, int count) const {
    const int end = std::min(start + count, std::min<int>(used, HISTORY_COLUMNS));
    int n = 0;
    for (int c = std::max(start, 0); c < end; ++c) dst[n++] = static_cast<char>(cells[c].glyph);
    dst[n] = 0;
    return n;
}

// Stops at the first cell whose attribute differs from that at start. A start outside the record
// leaves *attr unset; one past the used length sets it but returns 0.
int CHistoryRecord::GetAttrRun(char* dst, WORD* attr, int start, int count) const {
    int n = 0;
    if (start < 0 || start >= HISTORY_COLUMNS) {
        dst[0] = 0;
        return 0;
    }
    *attr = cells[start].attr;
    const int end = std::min({start + count, static_cast<int>(used), HISTORY_COLUMNS});
    for (int c = start; c < end && cells[c].attr == *attr; ++c) dst[n++] = static_cast<char>(cells[c].glyph);
    dst[n] = 0;
    return n;
}

CHistoryBuffer::CHistoryBuffer(int) : m_pWork(new CHistoryRecord()) { Open(); }

CHistoryBuffer::~CHistoryBuffer() {
    Close();
    delete m_pWork;
}

// Rounds down to whole records: 1024 KB is 1048576 bytes, and divided by 404 that makes 2595.
int CHistoryBuffer::CapacityForKb(DWORD kb) {
    const unsigned long long records = static_cast<unsigned long long>(kb) * 1024ull / HISTORY_RECORD_SIZE;
    return static_cast<int>(std::min<unsigned long long>(records, HISTORY_MAX_RECORDS));
}

namespace {
// The folder of the temporary file: the history folder setting, else the
// system's temporary folder.
std::string HistoryFolder() {
    std::vector<char> dir(EMUSET_HISTORY_DIR_SIZE + 1, 0);
    PORTING_GetSetting(EMUSET_HISTORY_DIR, dir.data());
    dir.back() = 0;
    std::string folder = dir.data();
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
}  // namespace

// Old handles are overwritten here, not destroyed, so an open history must go through Close first,
// as Reset does. After a failure the capacity is 0 and the handle -1, which makes Append do
// nothing.
bool CHistoryBuffer::Open(int) {
    m_blinkFirst = m_blinkLast = -1;
    m_blinkAnswer = 0;
    DWORD kb = 0;
    PORTING_GetSetting(EMUSET_HISTORY_SIZE, &kb);
    const int capacity = CapacityForKb(kb);
    m_count = 0;
    m_start = 0;
    m_capacity = 0;
    m_handle = -1;
    if (capacity == 0) return false;
    // The rows of the history are the session's screen text: the file gets a
    // name nobody can guess or take first, and only its owner may read it.
    std::string name = HistoryFolder() + "/tlXXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back(0);
    const int fd = mkstemp(path.data());
    if (fd < 0) return false;
    fchmod(fd, S_IRUSR | S_IWUSR);
    // The file stays on disk under its name, which is how the library is told of it; the failure
    // paths below therefore unlink it.
    close(fd);
    VBUFPARAMS params{};
    params.kind = 30;
    params.capacity = static_cast<WORD>(capacity);
    params.growth = 8;
    params.recordSize = HISTORY_RECORD_SIZE;
    if (std::strlen(path.data()) >= sizeof params.fileName) {
        unlink(path.data());
        return false;
    }
    std::strcpy(params.fileName, path.data());
    const int handle = VBUF_Create(&params);
    if (handle == -1) {
        unlink(path.data());
        return false;
    }
    m_handle = handle;
    m_fileName = path.data();
    m_capacity = capacity;
    return true;
}

bool CHistoryBuffer::Close() {
    if (m_handle != -1) VBUF_Destroy(m_handle);
    m_handle = -1;
    if (!m_fileName.empty()) unlink(m_fileName.c_str());
    m_fileName.clear();
    m_count = 0;
    m_blinkFirst = m_blinkLast = -1;
    m_blinkAnswer = 0;
    return true;
}

void CHistoryBuffer::Reset() {
    Close();
    Open();
}

void CHistoryBuffer::AddRow(const CScreenRow* row) {
    if (!row) return;
    // Cells past the used length are stored as zeros.
    std::memset(static_cast<void*>(m_pWork), 0, sizeof *m_pWork);
    // The clamp keeps the copy inside the record's 132 cells, whatever the row's own length.
    const int used = std::clamp(row->m_used, 0, HISTORY_COLUMNS);
    m_pWork->used = used;
    m_pWork->flags = row->m_flags;
    for (int c = 0; c < used; ++c) {
        const CScreenCell* cell = row->CellAt(c);
        if (cell) {
            m_pWork->cells[c].attr = cell->attr;
            m_pWork->cells[c].glyph = cell->glyph;
        } else {
            m_pWork->cells[c] = CHistoryCell();
        }
    }
    Append(m_pWork);
}

void CHistoryBuffer::Append(const CHistoryRecord* record) {
    if (m_capacity == 0 || m_handle == -1) return;
    VBUF_Add(m_handle, 1, record, HISTORY_RECORD_SIZE);
    // Once the ring is full the count stands still and the oldest row moves on: with capacity 3, a
    // fourth row makes m_start 1, so row 0 is now read from record 2.
    if (m_count + 1 <= m_capacity)
        ++m_count;
    else
        m_start = (m_start + 1) % m_capacity;
    m_blinkFirst = m_blinkLast = -1;
}

bool CHistoryBuffer::ReadRecord(int n, CHistoryRecord* out) {
    // The capacity test also keeps Slot from dividing by zero, as no n passes it when the capacity
    // is 0.
    if (n < 0 || n >= m_capacity || m_handle == -1) return false;
    return VBUF_Read(m_handle, 1, Slot(n), out, HISTORY_RECORD_SIZE) != -1;
}

// Reads just the used length and flags, so the cells in m_pWork may belong to another row.
CHistoryRecord* CHistoryBuffer::ReadHeader(int n) {
    m_pWork->flags = 0;
    if (n < 0 || n >= m_capacity || m_handle == -1) return nullptr;
    if (VBUF_Read(m_handle, 1, Slot(n), m_pWork, HISTORY_HEADER_SIZE) == -1) return nullptr;
    return m_pWork;
}

bool CHistoryBuffer::HasBlinkInRange(int first, int last) {
    // Repeating the same range is answered without reading records; Append forgets the range
    // because new rows can shift the numbering.
    if (m_capacity == 0 || (first == m_blinkFirst && last == m_blinkLast)) return m_blinkAnswer != 0;
    m_blinkFirst = first;
    m_blinkLast = last;
    m_blinkAnswer = 0;
    for (int n = std::max(first, 0); n <= last && n < m_count; ++n) {
        const CHistoryRecord* r = ReadHeader(n);
        if (r && (r->flags & ROW_BLINK)) {
            m_blinkAnswer = 1;
            break;
        }
    }
    return m_blinkAnswer != 0;
}

// dst needs 133 bytes for a full row, and is left unwritten when the read fails.
int CHistoryBuffer::GetRowText(int n, char* dst) {
    if (!ReadRecord(n, m_pWork)) return 0;
    return m_pWork->GetText(dst, 0, HISTORY_COLUMNS);
}

BYTE CHistoryBuffer::GetLineSize(int n) {
    if (!ReadRecord(n, m_pWork)) return 0;
    return static_cast<BYTE>((m_pWork->flags & ROW_SIZE_MASK) >> ROW_SIZE_SHIFT);
}
