// IStream over a global memory block: what a control saves itself into
// and loads itself from. Clones share the block and its size; each stream
// has its own position.
#include <platform/com.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Keeps a stream's bytes in an HGLOBAL and serves them through IStream, with two functions that go
// from a handle to a stream and back. The handle, the logical size and the duty to free sit in one
// Block, which a stream and its clones hold through a shared_ptr, so the last of them to go
// settles the memory. Reads and writes start at the stream's own position and are bounded by the
// logical size, which may be smaller than the allocation. Growth goes through Reserve before the
// memory is locked, because reallocation may change the handle.
struct Block {
    HGLOBAL h = nullptr;
    ULONGLONG size = 0;
    BOOL deleteOnRelease = FALSE;
    ~Block() {
        if (deleteOnRelease && h != nullptr) {
            GlobalFree(h);
        }
    }
    // Makes room for `bytes`; the block grows in steps so byte-wise writes
    // do not reallocate each time.
    bool Reserve(ULONGLONG bytes) {
        if (bytes > 0x7FFFFFFFull) {
            return false;
        }
        SIZE_T have = GlobalSize(h);
        if (bytes <= have) {
            return true;
        }
        // Half as much again plus 64, unless the request is larger: from 0 bytes, a request for 1
        // gives 64; from 64, a request for 65 gives 160. The new bytes are not zeroed here, so
        // callers clear any gap themselves.
        SIZE_T want = std::max<SIZE_T>(static_cast<SIZE_T>(bytes), have + have / 2 + 64);
        HGLOBAL grown = GlobalReAlloc(h, want, GMEM_MOVEABLE);
        if (grown == nullptr) {
            return false;
        }
        h = grown;
        return true;
    }
};

class MemoryStream final : public IStream {
public:
    MemoryStream(std::shared_ptr<Block> block, ULONGLONG position) : block_(std::move(block)), position_(position) {}

    HGLOBAL Handle() const { return block_->h; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
            IsEqualIID(riid, IID_IStream)) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead != nullptr) {
            *pcbRead = 0;
        }
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        // A position at or past the end reads nothing; testing that first keeps the unsigned
        // subtraction from wrapping. With size 12, position 10 and cb 8, n is 2.
        ULONG n = position_ >= block_->size ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(cb, block_->size - position_));
        if (n > 0) {
            auto* data = static_cast<const BYTE*>(GlobalLock(block_->h));
            if (data == nullptr) {
                return STG_E_READFAULT;
            }
            std::memcpy(pv, data + position_, n);
            GlobalUnlock(block_->h);
            position_ += n;
        }
        if (pcbRead != nullptr) {
            *pcbRead = n;
        }
        // A short read is not a failure: the caller compares the count.
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr) {
            *pcbWritten = 0;
        }
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        if (cb == 0) {
            return S_OK;
        }
        // The sum cannot wrap: Seek keeps the position within the signed 64-bit range and cb has
        // 32 bits. Reserve refuses an end that is too large before anything has changed.
        ULONGLONG end = position_ + cb;
        if (!block_->Reserve(end)) {
            return STG_E_MEDIUMFULL;
        }
        auto* data = static_cast<BYTE*>(GlobalLock(block_->h));
        if (data == nullptr) {
            return STG_E_MEDIUMFULL;
        }
        // Seeking past the end and writing leaves zeros in the gap.
        if (position_ > block_->size) {
            // With size 4 and position 10, bytes 4 to 9 are cleared; they may hold leftovers from
            // before a SetSize that shrank the stream.
            std::memset(data + block_->size, 0, static_cast<size_t>(position_ - block_->size));
        }
        std::memcpy(data + position_, pv, cb);
        GlobalUnlock(block_->h);
        position_ = end;
        block_->size = std::max(block_->size, end);
        if (pcbWritten != nullptr) {
            *pcbWritten = cb;
        }
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        LONGLONG base = 0;
        switch (dwOrigin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
            case STREAM_SEEK_END: base = static_cast<LONGLONG>(block_->size); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = 0;
        // The offset is signed, so a move of -10 from the end of 100 bytes gives 90. Overflow or a
        // negative result fails with the position unchanged, while a target beyond the end is
        // accepted and allocates nothing until a write.
        if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<ULONGLONG>(target);
        if (plibNewPosition != nullptr) {
            plibNewPosition->QuadPart = position_;
        }
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
        ULONGLONG size = libNewSize.QuadPart;
        if (size > block_->size) {
            if (!block_->Reserve(size)) {
                return STG_E_MEDIUMFULL;
            }
            auto* data = static_cast<BYTE*>(GlobalLock(block_->h));
            if (data == nullptr) {
                return STG_E_MEDIUMFULL;
            }
            std::memset(data + block_->size, 0, static_cast<size_t>(size - block_->size));
            GlobalUnlock(block_->h);
        }
        // Shrinking gives no memory back and leaves positions alone, so a stream may now stand
        // past the end, where Read returns 0 bytes.
        block_->size = size;
        return S_OK;
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
        if (pstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        ULONGLONG read = 0;
        ULONGLONG written = 0;
        HRESULT hr = S_OK;
        BYTE chunk[4096];
        while (read < cb.QuadPart) {
            // Goes through a 4096-byte buffer: 10000 bytes move as 4096, 4096 and 1808. A cb
            // larger than what is left ends at the first read that gets nothing.
            ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, cb.QuadPart - read));
            ULONG got = 0;
            if (hr = Read(chunk, want, &got); FAILED(hr) || got == 0) {
                break;
            }
            read += got;
            ULONG put = 0;
            hr = pstm->Write(chunk, got, &put);
            written += put;
            if (FAILED(hr) || put < got) {
                break;
            }
        }
        if (pcbRead != nullptr) {
            pcbRead->QuadPart = read;
        }
        if (pcbWritten != nullptr) {
            pcbWritten->QuadPart = written;
        }
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* pstatstg, DWORD) override {
        if (pstatstg == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        // Zeroing leaves pwcsName null whatever the flag asks, so the caller has no name to free.
        std::memset(pstatstg, 0, sizeof *pstatstg);
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = block_->size;
        return S_OK;
    }

    // The clone starts at this stream's current position with one reference, which belongs to the
    // caller; after that the two positions move apart.
    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstm = new (std::nothrow) MemoryStream(block_, position_);
        return *ppstm != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    ULONG refs_ = 1;
    std::shared_ptr<Block> block_;
    ULONGLONG position_;
};

}  // namespace

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (ppstm == nullptr) {
        return E_INVALIDARG;
    }
    *ppstm = nullptr;
    auto block = std::make_shared<Block>();
    if (hGlobal == nullptr) {
        block->h = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (block->h == nullptr) {
            return E_OUTOFMEMORY;
        }
        block->size = 0;
    } else {
        block->h = hGlobal;
        // GlobalSize gives the allocated size, which can exceed what was first asked for, so the
        // stream may end a little later than the caller's data.
        block->size = GlobalSize(hGlobal);
    }
    block->deleteOnRelease = fDeleteOnRelease;
    *ppstm = new (std::nothrow) MemoryStream(std::move(block), 0);
    return *ppstm != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
    if (phglobal == nullptr) {
        return E_INVALIDARG;
    }
    *phglobal = nullptr;
    // A null pointer or another class's IStream makes the cast give null. The handle returned
    // still belongs to the stream's block, and a later growing write may replace it.
    auto* stream = dynamic_cast<MemoryStream*>(pstm);
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    *phglobal = stream->Handle();
    return S_OK;
}
