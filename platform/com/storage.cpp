// IStorage and IStream over a compound file held in memory while any of its
// elements is open; the file is written once the last one is released.
#include "storage_format.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using tvcom::storage::Node;
using tvcom::storage::UpperName;

// One open compound file, shared by its storages and streams.
struct Document {
    std::string path;  // empty: in memory only
    // Fixed when the document is opened. The methods that change the tree check it first.
    bool writable = false;
    // Set by each change and cleared only by a complete write, so after a failed Flush the next
    // Commit tries again.
    bool dirty = false;
    std::shared_ptr<Node> root;

    // Writes the whole tree anew, whichever element asked for it. A document without a path has
    // nowhere to go and reports success.
    HRESULT Flush() {
        if (!dirty || path.empty()) return S_OK;
        const std::vector<BYTE> bytes = tvcom::storage::Serialize(*root);
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return STG_E_WRITEFAULT;
        DWORD written = 0;
        const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
        if (!ok || written != bytes.size()) return STG_E_WRITEFAULT;
        dirty = false;
        return S_OK;
    }
    // Runs when the last storage or stream lets go of the document. The result is lost here, so a
    // caller who must know whether the file was written calls Commit before the last Release.
    ~Document() { Flush(); }
};

// Copies up to the terminating zero; a null pointer gives an empty string.
std::u16string NameOf(LPCOLESTR name) {
    std::u16string s;
    for (; name != nullptr && *name != 0; ++name) s.push_back(static_cast<char16_t>(*name));
    return s;
}

// The format keeps 31 characters of a name; a few characters are not allowed.
HRESULT CheckName(LPCOLESTR name) {
    if (name == nullptr) return STG_E_INVALIDPOINTER;
    const std::u16string s = NameOf(name);
    // 31 characters pass and 32 do not, since a directory entry has room for 32 with the
    // terminator.
    if (s.empty() || s.size() > 31) return STG_E_INVALIDNAME;
    for (char16_t c : s) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
    }
    return S_OK;
}

std::string Ansi(LPCOLESTR name) {
    char buffer[MAX_PATH * 2] = "";
    ::WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Clearing first leaves pwcsName null when the caller passes STATFLAG_NONAME or when the
// allocation fails.
void FillStat(const Node& node, STATSTG* s, DWORD flags, DWORD mode) {
    std::memset(s, 0, sizeof *s);
    s->type = node.type;
    s->cbSize.QuadPart = node.data.size();
    s->grfMode = mode;
    s->clsid = node.clsid;
    s->grfStateBits = node.stateBits;
    if (!(flags & STATFLAG_NONAME)) {
        // The caller frees the name with CoTaskMemFree, so it has to come from the COM allocator.
        // The extra character is the terminator: a name of 5 takes 12 bytes.
        auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((node.name.size() + 1) * sizeof(OLECHAR)));
        if (text != nullptr) {
            for (std::size_t i = 0; i < node.name.size(); ++i) text[i] = node.name[i];
            text[node.name.size()] = 0;
        }
        s->pwcsName = text;
    }
}

// Common part of streams and storages: the reference count and the hold on document and node. Each
// element shares ownership of the document, so the document lasts until the last of them is gone,
// whatever the order of release.
template <class Interface>
class Element : public Interface {
public:
    Element(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode)
        : doc_(std::move(doc)), node_(std::move(node)), mode_(mode) {
        // Counts on the member, as the node parameter has been moved from by now. A count above 0
        // is what makes Make and DestroyElement refuse the node.
        ++node_->opened;
    }
    // Virtual because Release deletes through this base class.
    virtual ~Element() { --node_->opened; }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    std::shared_ptr<Document> doc_;
    std::shared_ptr<Node> node_;
    DWORD mode_;
    // Starts at 1, so a new object goes to its caller without an AddRef.
    ULONG refs_ = 1;
};

class Stream final : public Element<IStream> {
public:
    using Element::Element;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream)) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pv == nullptr && cb) return STG_E_INVALIDPOINTER;
        const std::vector<BYTE>& data = node_->data;
        // A position at or past the end reads nothing; testing that first also keeps the unsigned
        // subtraction from wrapping. With 10 bytes and position 8, a request for 5 yields min(5,
        // 2) = 2.
        const ULONG n = pos_ >= data.size() ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(cb, data.size() - pos_));
        if (n) std::memcpy(pv, data.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = n;
        // A short read is still S_OK, so the caller learns of the end of the data only from
        // *pcbRead.
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        // Set at once, so that each failing return reports 0 bytes.
        if (pcbWritten) *pcbWritten = 0;
        if (!doc_->writable) return STG_E_ACCESSDENIED;
        if (pv == nullptr && cb) return STG_E_INVALIDPOINTER;
        std::vector<BYTE>& data = node_->data;
        // Keeps a stream below 2 GB. The sum is formed in 64 bits, so a large cb does not wrap
        // round.
        if (pos_ + cb > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
        try {
            // Grows only when the write passes the end, and fills a gap left by Seek with zeros: 4
            // bytes of data, position 10 and a write of 2 give 12 bytes, of which 4 to 9 are zero.
            // A write inside the data leaves the size alone.
            if (pos_ + cb > data.size()) data.resize(static_cast<std::size_t>(pos_ + cb));
        } catch (const std::bad_alloc&) {
            // The exception must not leave a COM method. Data and position are still as they were
            // before the call.
            return STG_E_MEDIUMFULL;
        }
        if (cb) std::memcpy(data.data() + pos_, pv, cb);
        pos_ += cb;
        doc_->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        // An unknown origin becomes -1 and is refused below, together with targets before the
        // start. From the end of 100 bytes, -10 leads to 90, while -101 fails and leaves pos_
        // alone. A target past the end is allowed; the data grows only when something is written
        // there.
        LONGLONG base = origin == STREAM_SEEK_SET ? 0
                        : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(pos_)
                        : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(node_->data.size())
                                                    : -1;
        if (base < 0 || base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPos) newPos->QuadPart = pos_;
        return S_OK;
    }
    // Cuts the data or extends it with zeros. pos_ stays where it is, so it may lie past the new
    // end, where Read returns 0 bytes.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (!doc_->writable) return STG_E_ACCESSDENIED;
        if (size.QuadPart > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
        node_->data.resize(static_cast<std::size_t>(size.QuadPart));
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // Writes the whole document, including changes made through other open elements.
    HRESULT Commit(DWORD) override { return doc_->Flush(); }
    // Changes go straight into the shared node, so no earlier state is kept to return to.
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* s, DWORD flags) override {
        if (s == nullptr) return STG_E_INVALIDPOINTER;
        FillStat(*node_, s, flags, mode_);
        return S_OK;
    }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Belongs to this object, not to the node, so a stream opened again starts at 0. It may exceed
    // the data size.
    ULONGLONG pos_ = 0;
};

class Storage final : public Element<IStorage> {
public:
    using Element::Element;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStorage)) {
            *ppv = static_cast<IStorage*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
        return Make<Stream, IStream>(name, mode, STGTY_STREAM, true, out);
    }
    HRESULT OpenStream(LPCOLESTR name, void*, DWORD mode, DWORD, IStream** out) override {
        return Make<Stream, IStream>(name, mode, STGTY_STREAM, false, out);
    }
    HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out) override {
        return Make<Storage, IStorage>(name, mode, STGTY_STORAGE, true, out);
    }
    HRESULT OpenStorage(LPCOLESTR name, IStorage*, DWORD mode, SNB, DWORD, IStorage** out) override {
        return Make<Storage, IStorage>(name, mode, STGTY_STORAGE, false, out);
    }
    HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return doc_->Flush(); }
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        // Cleared even though the call fails, so the caller does not hold a stray pointer.
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DestroyElement(LPCOLESTR name) override {
        if (HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        if (!doc_->writable) return STG_E_ACCESSDENIED;
        // Children are filed under their UpperName key, so the lookup has to form it the same way
        // as Make does.
        auto it = node_->children.find(UpperName(NameOf(name)));
        if (it == node_->children.end()) return STG_E_FILENOTFOUND;
        // An open element would go on working on a node that is no longer in the tree, and its
        // changes would not reach the file.
        if (it->second->opened > 0) return STG_E_ACCESSDENIED;
        node_->children.erase(it);
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override { return S_OK; }
    HRESULT SetClass(REFCLSID clsid) override {
        if (!doc_->writable) return STG_E_ACCESSDENIED;
        node_->clsid = clsid;
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT SetStateBits(DWORD bits, DWORD mask) override {
        if (!doc_->writable) return STG_E_ACCESSDENIED;
        // Only bits inside the mask change: 0xF0 with bits 0x0F and mask 0x3C keeps 0xC0, takes
        // 0x0C and becomes 0xCC.
        node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
        doc_->dirty = true;
        return S_OK;
    }
    HRESULT Stat(STATSTG* s, DWORD flags) override {
        if (s == nullptr) return STG_E_INVALIDPOINTER;
        FillStat(*node_, s, flags, mode_);
        return S_OK;
    }

private:
    // Creates (or, with STGM_CREATE, replaces) or opens a child element.
    // An element open already cannot be opened again: every element is
    // opened exclusively.
    template <class Object, class Interface>
    HRESULT Make(LPCOLESTR name, DWORD mode, BYTE type, bool create, Interface** out) {
        if (out == nullptr) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (HRESULT hr = CheckName(name); FAILED(hr)) return hr;
        // STGM_READ is 0 and cannot be tested as a bit, so the check asks for either of the
        // writing modes.
        if ((mode & (STGM_WRITE | STGM_READWRITE)) && !doc_->writable) return STG_E_ACCESSDENIED;
        const std::u16string key = UpperName(NameOf(name));
        auto it = node_->children.find(key);
        std::shared_ptr<Node> node;
        if (create) {
            // Creating changes the tree, so it needs a writable document even when the mode asks
            // only for reading.
            if (!doc_->writable) return STG_E_ACCESSDENIED;
            if (it != node_->children.end()) {
                if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
                if (it->second->opened > 0) return STG_E_ACCESSDENIED;
                // The old node must go first, since emplace keeps an entry that already has the
                // key. The replacement starts empty and may be of the other type.
                node_->children.erase(it);
            }
            node = std::make_shared<Node>();
            // The node keeps the name as the caller wrote it, for Stat and the file; the key
            // serves the lookup only.
            node->name = NameOf(name);
            node->type = type;
            node_->children.emplace(key, node);
            doc_->dirty = true;
        } else {
            // An element of the other type is reported as not found, so a storage is not handed
            // out as a stream.
            if (it == node_->children.end() || it->second->type != type) return STG_E_FILENOTFOUND;
            if (it->second->opened > 0) return STG_E_ACCESSDENIED;
            node = it->second;
        }
        *out = new (std::nothrow) Object(doc_, node, mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }
};

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HRESULT ReadWhole(const std::string& path, std::vector<BYTE>& bytes) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    // Both cases fail alike in CreateFileA; the second look tells a missing file from one that
    // exists but cannot be opened.
    if (file == INVALID_HANDLE_VALUE) return FileExists(path) ? STG_E_ACCESSDENIED : STG_E_FILENOTFOUND;
    const DWORD size = ::GetFileSize(file, nullptr);
    HRESULT hr = S_OK;
    try {
        bytes.resize(size);
        DWORD got = 0;
        // An empty file skips the read and succeeds with no bytes. A read that brings less than
        // the size counts as a failure.
        if (size && (!::ReadFile(file, bytes.data(), size, &got, nullptr) || got != size)) hr = STG_E_READFAULT;
    } catch (const std::bad_alloc&) {
        // Caught here so that the handle is still closed.
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    ::CloseHandle(file);
    return hr;
}

}  // namespace

STDAPI StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr || pwcsName == nullptr) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    // A new file has to be written, so a mode without write access makes no sense here.
    if (!(grfMode & (STGM_WRITE | STGM_READWRITE))) return STG_E_INVALIDFLAG;
    auto doc = std::make_shared<Document>();
    doc->path = Ansi(pwcsName);
    // Without STGM_CREATE an existing file is left untouched.
    if (!(grfMode & STGM_CREATE) && FileExists(doc->path)) return STG_E_FILEALREADYEXISTS;
    doc->writable = true;
    // Without this Flush would see nothing to do and the file would not be created. The root must
    // also be in place by then, because Flush serializes it.
    doc->dirty = true;
    doc->root = std::make_shared<Node>();
    doc->root->type = STGTY_ROOT;
    doc->root->name = u"Root Entry";
    // The file exists from its creation on, as in direct mode.
    if (HRESULT hr = doc->Flush(); FAILED(hr)) {
        // With the path gone, the Document's destructor does not try the failed write a second
        // time.
        doc->path.clear();
        return hr == STG_E_WRITEFAULT ? STG_E_ACCESSDENIED : hr;
    }
    // Copied beforehand, because the arguments below move doc away and their order of evaluation
    // is not fixed.
    std::shared_ptr<Node> root = doc->root;
    *ppstgOpen = new (std::nothrow) Storage(std::move(doc), std::move(root), grfMode);
    return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

// The file is read whole and closed again, so the work goes on in memory. dirty stays false, and a
// file that is only read is not written back.
STDAPI StgOpenStorage(LPCOLESTR pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr || pwcsName == nullptr) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    auto doc = std::make_shared<Document>();
    const std::string path = Ansi(pwcsName);
    std::vector<BYTE> bytes;
    if (HRESULT hr = ReadWhole(path, bytes); FAILED(hr)) return hr;
    if (HRESULT hr = tvcom::storage::Parse(bytes.data(), bytes.size(), doc->root); FAILED(hr)) return hr;
    doc->path = path;
    doc->writable = (grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    std::shared_ptr<Node> root = doc->root;
    *ppstgOpen = new (std::nothrow) Storage(std::move(doc), std::move(root), grfMode);
    return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

// S_FALSE is a success code, so callers have to compare with S_OK. Failing to read the file gives
// an error code instead.
STDAPI StgIsStorageFile(LPCOLESTR pwcsName) {
    if (pwcsName == nullptr) return STG_E_INVALIDPOINTER;
    std::vector<BYTE> bytes;
    if (HRESULT hr = ReadWhole(Ansi(pwcsName), bytes); FAILED(hr)) return hr;
    static const BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 512 && std::memcmp(bytes.data(), signature, 8) == 0 ? S_OK : S_FALSE;
}

// path stays empty and writable false, so Flush returns at once and changes through the storage or
// its streams are refused.
TVCOM_API HRESULT TvStgOpenStorageOnMemory(const void* data, size_t size, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    auto doc = std::make_shared<Document>();
    if (HRESULT hr = tvcom::storage::Parse(static_cast<const BYTE*>(data), size, doc->root); FAILED(hr)) return hr;
    std::shared_ptr<Node> root = doc->root;
    *ppstgOpen = new (std::nothrow) Storage(std::move(doc), std::move(root), STGM_READ | STGM_SHARE_EXCLUSIVE);
    return *ppstgOpen ? S_OK : STG_E_INSUFFICIENTMEMORY;
}
