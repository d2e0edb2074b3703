// The list box's rows saved to and loaded from a compound file: a named
// storage holding "ColNum" and one storage "ROW%d" a row with the row's
// cell count, user word and 376-byte "Cell%d" streams.
#include "listbox_internal.h"

#include <platform/storage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Direct mode writes without a commit step, and compound files require exclusive sharing for the
// storages and streams inside them.
constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DIRECT;
// The record's last field, the color, starts at byte 372 and takes 4, which makes 376.
constexpr std::size_t kCellStream = 376;

// Releases what it holds when it goes (the root last, being made first).
template <class Interface>
class Held {
public:
    Held() = default;
    ~Held() {
        if (p_) p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Hands out the raw slot for an out parameter without releasing what it holds, so it may be
    // used again only after a call that stored nothing.
    Interface** operator&() { return &p_; }
    Interface* operator->() const { return p_; }
    Interface* get() const { return p_; }

private:
    Interface* p_ = nullptr;
};

struct Name {
    WCHAR w[64];
    // The array length must match the 64 characters that ConvertStringToWChar assumes. A longer
    // name becomes empty.
    explicit Name(const char* text) { CTVListBox::ConvertStringToWChar(text, w); }
};

Name Numbered(const char* stem, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", stem, n);
    return Name(text);
}

HRESULT CreateOrOpenStorage(IStorage* parent, const Name& name, IStorage** out) {
    HRESULT hr = parent->CreateStorage(name.w, kMode, 0, 0, out);
    // An existing storage is opened with its contents kept, so elements of an earlier save stay
    // until they are overwritten or destroyed.
    if (hr == STG_E_FILEALREADYEXISTS) hr = parent->OpenStorage(name.w, nullptr, kMode, nullptr, 0, out);
    return hr;
}

HRESULT CreateOrOpenStream(IStorage* parent, const Name& name, IStream** out) {
    HRESULT hr = parent->CreateStream(name.w, kMode, 0, 0, out);
    // A reopened stream keeps its old length and is written from the start. The records here have
    // fixed sizes, so a new one covers the old one completely.
    if (hr == STG_E_FILEALREADYEXISTS) hr = parent->OpenStream(name.w, nullptr, kMode, 0, out);
    return hr;
}

HRESULT WriteNumber(IStorage* parent, const char* name, std::uint32_t value) {
    Held<IStream> stream;
    HRESULT hr = CreateOrOpenStream(parent, Name(name), &stream);
    if (FAILED(hr)) return hr;
    return stream->Write(&value, sizeof value, nullptr);
}

// A stream may report success and still deliver fewer bytes than asked. A short read becomes
// STG_E_READFAULT, so callers need to test only the result.
HRESULT ReadExactly(IStream* stream, void* to, ULONG bytes) {
    ULONG got = 0;
    HRESULT hr = stream->Read(to, bytes, &got);
    if (FAILED(hr)) return hr;
    return got == bytes ? S_OK : STG_E_READFAULT;
}

HRESULT ReadNumber(IStorage* parent, const char* name, std::uint32_t& value) {
    Held<IStream> stream;
    HRESULT hr = parent->OpenStream(Name(name).w, nullptr, kMode, 0, &stream);
    if (FAILED(hr)) return hr;
    return ReadExactly(stream.get(), &value, sizeof value);
}

// One waiting message, so the application stays responsive.
void PumpOne() {
    MSG msg;
    // Dispatching can run other handlers of the application before this returns. Save and Load
    // call it once a row.
    if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace

void CTVListBox::ConvertStringToWChar(LPCSTR text, WCHAR* buffer) {
    if (buffer == nullptr) return;
    // Set first, so a null text leaves an empty string. The buffer must have room for 64
    // characters, since its size is not passed.
    buffer[0] = 0;
    if (text == nullptr) return;
    // A name too long for the buffer converts to nothing, which no storage
    // call takes.
    if (::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, buffer, 64) == 0) buffer[0] = 0;
    buffer[63] = 0;
}

HRESULT CTVLBCell::SerializeToStorage(IStorage* storage, LPCSTR name) {
    if (storage == nullptr) return STG_E_INVALIDPOINTER;
    Held<IStream> stream;
    HRESULT hr = CreateOrOpenStream(storage, Name(name), &stream);
    if (FAILED(hr)) return hr;
    // Zeroed so that bytes which no field covers are written as zeros and not as leftovers from
    // the stack.
    BYTE buffer[kCellStream] = {};
    const std::uint32_t kind = m_nType, color = m_crColor;
    std::memcpy(buffer, &kind, 4);
    std::memcpy(buffer + 4, m_szText, kTextSize);
    // The value goes in as 100 bytes at 264, and its first four bytes are repeated at 364 and 368.
    // DeserializeFromStorage depends on these offsets.
    std::memcpy(buffer + 264, m_value, 100);
    std::memcpy(buffer + 364, m_value, 4);
    std::memcpy(buffer + 368, m_value, 4);
    std::memcpy(buffer + 372, &color, 4);
    return stream->Write(buffer, sizeof buffer, nullptr);
}

HRESULT CTVLBCell::DeserializeFromStorage(IStorage* storage, LPCSTR name) {
    if (storage == nullptr) return STG_E_INVALIDPOINTER;
    Held<IStream> stream;
    HRESULT hr = storage->OpenStream(Name(name).w, nullptr, kMode, 0, &stream);
    if (FAILED(hr)) return hr;
    BYTE buffer[kCellStream];
    // The whole record is read into a local buffer before any member changes, so a missing or
    // short stream leaves the cell as it was.
    hr = ReadExactly(stream.get(), buffer, sizeof buffer);
    if (FAILED(hr)) return hr;
    std::uint32_t kind = 0, color = 0;
    std::memcpy(&kind, buffer, 4);
    m_nType = kind;
    std::memcpy(m_szText, buffer + 4, kTextSize);
    std::memset(m_value, 0, sizeof m_value);
    // The three copies overlap in the first four bytes, so the ones at 368 win. In a record
    // written by SerializeToStorage all three agree.
    std::memcpy(m_value, buffer + 264, 100);
    std::memcpy(m_value, buffer + 364, 4);
    std::memcpy(m_value, buffer + 368, 4);
    std::memcpy(&color, buffer + 372, 4);
    m_crColor = color;
    // A crafted file may leave either text without its end.
    m_szText[kTextSize - 1] = '\0';
    m_value[100] = 0;
    return S_OK;
}

// Writes the rows into one named storage of the file. On FALSE, code holds the failing result, and
// the rows written before the failure stay in the file.
BOOL CTVListBox::Save(LPCSTR fileName, LPCSTR storageName, LONG& code) {
    WCHAR file[MAX_PATH] = {};
    if (fileName == nullptr || ::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, fileName, -1, file, MAX_PATH) == 0) {
        code = STG_E_INVALIDNAME;
        return FALSE;
    }
    Held<IStorage> root;
    // STGM_FAILIFTHERE makes an existing file an error instead of emptying it. The next line then
    // opens it, so storages with other names in the same file survive.
    code = StgCreateDocfile(file, kMode | STGM_FAILIFTHERE, 0, &root);
    if (code == STG_E_FILEALREADYEXISTS) code = StgOpenStorage(file, nullptr, kMode, nullptr, 0, &root);
    if (FAILED(code)) return FALSE;
    {
        Held<IStorage> list;
        code = CreateOrOpenStorage(root.get(), Name(storageName), &list);
        if (FAILED(code)) return FALSE;
        code = WriteNumber(list.get(), "ColNum", static_cast<std::uint32_t>(m_nColumns));
        if (FAILED(code)) return FALSE;
        const int count = GetCount();
        for (int i = 0; i < count; ++i) {
            PumpOne();
            CTVLBRow* row = GetRow(i);
            if (row == nullptr) continue;
            Held<IStorage> rowStorage;
            code = CreateOrOpenStorage(list.get(), Numbered("ROW", i), &rowStorage);
            if (FAILED(code)) return FALSE;
            code = WriteNumber(rowStorage.get(), "n_mColomns", static_cast<std::uint32_t>(row->m_nCells));
            if (SUCCEEDED(code)) code = WriteNumber(rowStorage.get(), "n_dwData", row->m_dwData);
            if (FAILED(code)) return FALSE;
            for (int j = 0; j < row->m_nCells; ++j) {
                char cellName[16];
                std::snprintf(cellName, sizeof cellName, "Cell%d", j);
                code = row->Cell(j)->SerializeToStorage(rowStorage.get(), cellName);
                if (FAILED(code)) return FALSE;
            }
        }
        // Rows an earlier save left beyond this one's go.
        for (int i = count;; ++i) {
            const Name name = Numbered("ROW", i);
            IStorage* stale = nullptr;
            if (FAILED(list->OpenStorage(name.w, nullptr, kMode, nullptr, 0, &stale))) break;
            // The storage is open for exclusive use, so it is released before it is destroyed.
            // After a save of 5 rows followed by one of 3, ROW3 and ROW4 go, and the failure to
            // open ROW5 ends the loop.
            stale->Release();
            if (FAILED(list->DestroyElement(name.w))) break;
        }
    }
    code = S_OK;
    return TRUE;
}

// Replaces the list's rows with stored ones. Until the column count has been checked nothing is
// deleted, so a wrong file or name leaves the list untouched.
BOOL CTVListBox::Load(LPCSTR fileName, LPCSTR storageName, LONG& code) {
    WCHAR file[MAX_PATH] = {};
    if (fileName == nullptr || ::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, fileName, -1, file, MAX_PATH) == 0) {
        code = STG_E_INVALIDNAME;
        return FALSE;
    }
    Held<IStorage> root;
    code = StgOpenStorage(file, nullptr, kMode, nullptr, 0, &root);
    if (FAILED(code)) return FALSE;
    Held<IStorage> list;
    code = root->OpenStorage(Name(storageName).w, nullptr, kMode, nullptr, 0, &list);
    if (FAILED(code)) return FALSE;
    std::uint32_t columns = 0;
    code = ReadNumber(list.get(), "ColNum", columns);
    if (FAILED(code)) return FALSE;
    if (columns != static_cast<std::uint32_t>(m_nColumns)) {
        // A different column count is no storage error: the caller sees FALSE together with code
        // 0.
        code = 0;
        return FALSE;
    }
    // Deleting from the end keeps the indexes of the remaining rows valid.
    for (int i = GetCount() - 1; i >= 0; --i) DeleteString(static_cast<UINT>(i));
    UpdateWindow();
    SetRedraw(FALSE);
    BOOL result = FALSE;
    for (int i = 0;; ++i) {
        auto* row = new CTVLBRow(static_cast<int>(columns));
        Held<IStorage> rowStorage;
        code = list->OpenStorage(Numbered("ROW", i).w, nullptr, kMode, nullptr, 0, &rowStorage);
        std::uint32_t stored = 0;
        if (SUCCEEDED(code)) code = ReadNumber(rowStorage.get(), "n_mColomns", stored);
        if (SUCCEEDED(code)) code = ReadNumber(rowStorage.get(), "n_dwData", row->m_dwData);
        // A row of another cell count than the list's columns reads the
        // cells both have; the row keeps one cell a column.
        const int cells = static_cast<int>(std::min<std::uint32_t>(stored, columns));
        for (int j = 0; SUCCEEDED(code) && j < cells; ++j) {
            char cellName[16];
            std::snprintf(cellName, sizeof cellName, "Cell%d", j);
            code = row->Cell(j)->DeserializeFromStorage(rowStorage.get(), cellName);
        }
        if (FAILED(code)) {
            delete row;
            // The first missing ROW number is the normal end. The result is then TRUE, with code
            // still holding STG_E_FILENOTFOUND.
            result = code == STG_E_FILENOTFOUND;
            break;
        }
        // A negative index means that the list did not take the row, so it is deleted here and the
        // load ends with FALSE. A row that was added is no longer this method's to delete.
        if (AddRow(row) < 0) {
            delete row;
            break;
        }
        SetTopIndex(i);
        PumpOne();
    }
    SetRedraw(TRUE);
    Invalidate();
    return result;
}
