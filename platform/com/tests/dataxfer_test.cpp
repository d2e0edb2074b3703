// Data transfer: data sources on the clipboard rendered when asked (and
// all at once when flushed), a data object over the clipboard, and the
// registration of drop targets.
#include <framework/afxole.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Renders CF_TEXT when someone asks, counting the asks.
class CTextSource : public COleDataSource {
public:
    // Only promises the format; no text exists until OnRenderGlobalData runs. The counter is
    // borrowed and must outlive the source.
    explicit CTextSource(int* renders) : m_renders(renders) { DelayRenderData(CF_TEXT); }
    BOOL OnRenderGlobalData(LPFORMATETC, HGLOBAL* phGlobal) override {
        ++*m_renders;
        // sizeof counts the closing null too: 8 letters and 1 make 9 bytes.
        const char text[] = "rendered";
        *phGlobal = ::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(::GlobalLock(*phGlobal), text, sizeof text);
        ::GlobalUnlock(*phGlobal);
        return TRUE;
    }

private:
    int* m_renders;
};

// The two bracketed answers tell a clipboard that would not open from one without text, so a
// failed comparison shows which it was.
std::string ClipboardText() {
    if (!::OpenClipboard(nullptr)) return "<not opened>";
    std::string out = "<none>";
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
        // Copied into the string before the unlock and the close, because the handle stays the
        // clipboard's.
        out = static_cast<const char*>(::GlobalLock(h));
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return out;
}

// Accepts every call and does nothing but count references. Release does not delete, so the test
// can keep the target on the stack and read refs afterwards.
class NullTarget : public IDropTarget {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    ULONG refs = 1;
};

}  // namespace

TEST(DataTransfer, ASourceOnTheClipboardRendersWhenAskedAndFlushes) {
    platform::testing::Driver drive;
    int renders = 0;
    auto* source = new CTextSource(&renders);
    source->SetClipboard();  // the clipboard's now
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), source);
    // Putting the source on the clipboard must not render, and the format is still listed as
    // available below. The first read then takes the count from 0 to 1.
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ClipboardText(), "rendered");
    EXPECT_EQ(renders, 1);

    // Read back through a data object over the clipboard: a copy each time.
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
    // The handle belongs to the caller, hence the GlobalFree below.
    HGLOBAL copy = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(static_cast<const char*>(::GlobalLock(copy)), "rendered");
    ::GlobalUnlock(copy);
    ::GlobalFree(copy);
    data.Release();

    // Flushed, the data stay and the source goes.
    COleDataSource::FlushClipboard();
    // The owner is gone but the text still reads back, so flushing must have rendered it onto the
    // clipboard itself.
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
    EXPECT_EQ(ClipboardText(), "rendered");

    // Another's data replace ours; taking ours off leaves them.
    auto* second = new CTextSource(&renders);
    second->SetClipboard();
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Five letters and the closing null make 6 bytes. SetClipboardData hands the block to the
    // system, so it is not freed here.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(::GlobalLock(h), "other", 6);
    ::GlobalUnlock(h);
    ::SetClipboardData(CF_TEXT, h);
    ::CloseClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);  // released when emptied
    // With our source already gone this must succeed without emptying the clipboard, or "other"
    // would be lost.
    EXPECT_EQ(::OleSetClipboard(nullptr), S_OK);
    EXPECT_EQ(ClipboardText(), "other");
}

TEST(DataTransfer, DropTargetsRegisterOnceAWindowOfThisProcess) {
    platform::testing::Driver drive;
    HWND w = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    NullTarget target;
    EXPECT_EQ(::RegisterDragDrop(w, &target), S_OK);
    // The target's own reference and the registration's make 2. The refused second registration
    // must add none, or the count after the revoke would not be back at 1.
    EXPECT_EQ(target.refs, 2u);
    EXPECT_EQ(::RegisterDragDrop(w, &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(::RevokeDragDrop(w), S_OK);
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(::RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
    ::DestroyWindow(w);
    // The handle was good a moment ago; once its window is destroyed it is refused like one that
    // never named a window here.
    EXPECT_EQ(::RegisterDragDrop(w, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(::RegisterDragDrop(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7F010001)), &target),
              DRAGDROP_E_INVALIDHWND);
}

TEST(DataTransfer, FormatEnumeratorsGiveCopiesAndClone) {
    const FORMATETC formats[2] = {{CF_TEXT, nullptr, 1, -1, TYMED_HGLOBAL}, {CF_OEMTEXT, nullptr, 1, -1, TYMED_HGLOBAL}};
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(TvCreateFormatEnumerator(2, formats, &e), S_OK);
    FORMATETC got[3];
    ULONG n = 0;
    EXPECT_EQ(e->Next(1, got, &n), S_OK);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    IEnumFORMATETC* clone = nullptr;
    // The clone starts where the original stands, after CF_TEXT. Asked for three it finds one
    // left, so it answers S_FALSE with n at 1, and that one is CF_OEMTEXT.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(3, got, &n), S_FALSE);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(got[0].cfFormat, CF_OEMTEXT);
    // Reading the clone to its end did not move the original, which still has one format left.
    // Skipping 5 runs past the end, and Reset makes both formats readable again.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    e->Reset();
    EXPECT_EQ(e->Next(2, got, &n), S_OK);
    clone->Release();
    e->Release();
}
