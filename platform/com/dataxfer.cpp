// Uniform data transfer: format enumerators, drag and drop over this
// process's registered windows, and data objects on the clipboard.
#include <platform/oledata.h>

#include <cstring>
#include <map>
#include <new>
#include <vector>

// ---- media and formats ------------------------------------------------------------------

STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium) {
    if (pmedium == nullptr) return;
    // A medium with pUnkForRelease is owned by that object, so releasing it replaces freeing the
    // handle, stream or file name here. Freeing both would release the storage twice.
    if (pmedium->pUnkForRelease != nullptr) {
        pmedium->pUnkForRelease->Release();
    } else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal != nullptr) {
        ::GlobalFree(pmedium->hGlobal);
    } else if (pmedium->tymed == TYMED_ISTREAM && pmedium->pstm != nullptr) {
        pmedium->pstm->Release();
    } else if (pmedium->tymed == TYMED_FILE && pmedium->lpszFileName != nullptr) {
        CoTaskMemFree(pmedium->lpszFileName);
    }
    // Zeroing sets tymed to TYMED_NULL and clears the pointers, so a second call on the same
    // medium does nothing.
    std::memset(pmedium, 0, sizeof *pmedium);
}

namespace {

// Walks its own copy of a format list, so the array handed to the constructor may go away
// afterwards. It starts with one reference, which belongs to whoever created it, and deletes
// itself when the last one is released.
class FormatEnumerator final : public IEnumFORMATETC {
public:
    explicit FormatEnumerator(std::vector<FORMATETC> formats, ULONG at = 0) : formats_(std::move(formats)), at_(at) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
            *ppv = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Next(ULONG celt, FORMATETC* out, ULONG* fetched) override {
        // Asking for one element may leave out the count, since S_OK or S_FALSE already tells
        // whether it came. For more than one, the caller needs the count to know how many slots
        // were filled.
        if (out == nullptr || (celt > 1 && fetched == nullptr)) return E_POINTER;
        ULONG n = 0;
        while (n < celt && at_ < formats_.size()) out[n++] = formats_[at_++];
        if (fetched) *fetched = n;
        // A short read is S_FALSE and still delivers what was left: with three formats and at_ at
        // 2, Next(5) writes one, sets fetched to 1 and leaves at_ at 3.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        const bool all = at_ + celt <= formats_.size();
        // Skipping past the end stops at the end: with three formats and at_ at 1, Skip(5) sets
        // at_ to 3 and returns S_FALSE.
        at_ = all ? at_ + celt : static_cast<ULONG>(formats_.size());
        return all ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC** out) override {
        if (out == nullptr) return E_POINTER;
        *out = new (std::nothrow) FormatEnumerator(formats_, at_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<FORMATETC> formats_;
    ULONG at_;
    ULONG refs_ = 1;
};

}  // namespace

TVCOM_API HRESULT TvCreateFormatEnumerator(ULONG count, const FORMATETC* formats, IEnumFORMATETC** ppenum) {
    // A null array is accepted when count is zero and gives an enumerator whose first Next returns
    // S_FALSE.
    if (ppenum == nullptr || (count && formats == nullptr)) return E_POINTER;
    *ppenum = new (std::nothrow) FormatEnumerator(std::vector<FORMATETC>(formats, formats + count));
    return *ppenum ? S_OK : E_OUTOFMEMORY;
}

// ---- drag and drop ------------------------------------------------------------------------

namespace {

// Maps each registered window to its drop target and holds one reference per entry, taken by
// RegisterDragDrop and given back by RevokeDragDrop. The map itself is never deleted, so it stays
// usable while other statics are being destroyed at exit.
std::map<HWND, IDropTarget*>& Targets() {
    static auto* m = new std::map<HWND, IDropTarget*>;
    return *m;
}

// The drag in progress on this thread.
struct Drag {
    IDataObject* data = nullptr;
    IDropSource* source = nullptr;
    DWORD allowed = 0;
    DWORD effect = DROPEFFECT_NONE;
    HWND targetWnd = nullptr;
    IDropTarget* target = nullptr;
    DWORD keys = 0;
    POINT pt = {};
    bool escape = false;
    bool done = false;
    HRESULT result = DRAGDROP_S_CANCEL;
    HWND helper = nullptr;
    HHOOK hook = nullptr;
};
thread_local Drag* t_drag = nullptr;

// The registered window under the point, or the nearest registered ancestor.
HWND TargetAt(POINT pt) {
    // Climbing the parents lets a child control without a registration pass the drag to the dialog
    // or frame around it. The nearest registered window wins.
    for (HWND h = ::WindowFromPoint(pt); h != nullptr; h = ::GetParent(h)) {
        if (Targets().count(h)) return h;
    }
    return nullptr;
}

// Tells the current target that the drag has gone and drops the drag's reference. With no target
// it just clears the fields, so the ending paths can call it without checking first.
void Leave(Drag& d) {
    if (d.target != nullptr) {
        d.target->DragLeave();
        d.target->Release();
    }
    d.target = nullptr;
    d.targetWnd = nullptr;
}

void Feedback(Drag& d) {
    // The source may draw its own cursor. Just the DRAGDROP_S_USEDEFAULTCURSORS answer hands the
    // choice back to this code.
    if (d.source->GiveFeedback(d.effect) == DRAGDROP_S_USEDEFAULTCURSORS) {
        ::SetCursor(::LoadCursorA(nullptr, d.effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
    }
}

// Setting done ends the loop in DoDragDrop and makes Step, the helper window and the keyboard hook
// ignore further input for this drag.
void Finish(Drag& d, HRESULT result) {
    d.result = result;
    d.done = true;
}

// One step: the source decides whether to go on; then the target under the
// pointer hears of it.
void Step(Drag& d) {
    if (d.done) return;
    const HRESULT go = d.source->QueryContinueDrag(d.escape, d.keys);
    // Targets are given screen coordinates; converting them to client coordinates is their own
    // business.
    const POINTL pl = {d.pt.x, d.pt.y};
    if (go == DRAGDROP_S_DROP) {
        // A drop counts only where the last DragEnter or DragOver left an effect. Over a target
        // that refused, or over no target, releasing the button becomes a cancel and the target
        // gets DragLeave instead of Drop.
        if (d.target != nullptr && d.effect != DROPEFFECT_NONE) {
            DWORD effect = d.allowed;
            IDropTarget* target = d.target;
            // Cleared before the call because Drop may pump messages: a lost capture then runs
            // Leave, which must not send DragLeave to this target or release it again. The local
            // pointer keeps the reference until Drop returns.
            d.target = nullptr;
            target->Drop(d.data, d.keys, pl, &effect);
            target->Release();
            // The mask keeps a target from reporting more than the source permits: if copy alone
            // is allowed and the target answers move, the effect becomes DROPEFFECT_NONE.
            d.effect = effect & d.allowed;
            Finish(d, DRAGDROP_S_DROP);
        } else {
            Leave(d);
            d.effect = DROPEFFECT_NONE;
            Finish(d, DRAGDROP_S_CANCEL);
        }
        return;
    }
    if (go != S_OK) {
        Leave(d);
        d.effect = DROPEFFECT_NONE;
        // A failure code from the source is passed on to the caller of DoDragDrop; any other
        // success code that is neither S_OK nor a drop is reported as a cancel.
        Finish(d, FAILED(go) ? go : DRAGDROP_S_CANCEL);
        return;
    }
    const HWND under = TargetAt(d.pt);
    // The windows are compared rather than the targets, so one IDropTarget registered for two
    // windows still gets DragLeave and DragEnter when the pointer crosses between them.
    if (under != d.targetWnd) {
        Leave(d);
        d.effect = DROPEFFECT_NONE;
        if (under != nullptr) {
            d.targetWnd = under;
            d.target = Targets()[under];
            d.target->AddRef();
            // The effect is in and out: the target sees what the source allows and narrows it to
            // what it would do. A target whose DragEnter fails stays current and keeps getting
            // DragOver, so it can still accept later.
            DWORD effect = d.allowed;
            if (FAILED(d.target->DragEnter(d.data, d.keys, pl, &effect))) effect = DROPEFFECT_NONE;
            d.effect = effect & d.allowed;
        }
    } else if (d.target != nullptr) {
        // This branch also runs when the pointer has not moved, so a change of Ctrl or Shift
        // reaches the target through DragOver and it can switch between, say, copy and move.
        DWORD effect = d.allowed;
        if (FAILED(d.target->DragOver(d.keys, pl, &effect))) effect = DROPEFFECT_NONE;
        d.effect = effect & d.allowed;
    }
    Feedback(d);
}

// Keeps just the button and modifier bits of a mouse message's wParam, the ones the drag
// interfaces take as key state.
DWORD ButtonKeys(WPARAM w) { return static_cast<DWORD>(w) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL); }

// The captured mouse comes here, whoever pumps the messages meanwhile.
LRESULT CALLBACK HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Window procedures get no context argument, so the drag comes from the thread's t_drag. The
    // helper test keeps messages for another helper window from driving this drag.
    Drag* d = t_drag;
    if (d != nullptr && !d->done && d->helper == hwnd) {
        switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            d->keys = ButtonKeys(wParam);
            // Client coordinates are signed: with the mouse captured, a monitor left of or above
            // the window gives negative values. Without the SHORT cast, -10 would arrive as 65526.
            POINT p = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            ::ClientToScreen(hwnd, &p);
            d->pt = p;
            Step(*d);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Someone took the mouse: the drag cannot go on.
            Leave(*d);
            d->effect = DROPEFFECT_NONE;
            Finish(*d, DRAGDROP_S_CANCEL);
            return 0;
        default: break;
        }
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Keys go to the focus, not the capture: Esc and the modifier keys are
// seen here while the drag runs.
LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
    Drag* d = t_drag;
    if (code == HC_ACTION && d != nullptr && !d->done) {
        // Bit 31 of a keyboard hook's lParam is the transition state: clear while the key is going
        // down, set when it is released.
        const bool down = (static_cast<DWORD>(lParam) & 0x80000000u) == 0;
        DWORD bit = wParam == VK_CONTROL ? MK_CONTROL : wParam == VK_SHIFT ? MK_SHIFT : 0;
        if (bit != 0) {
            // Mouse messages carry the modifiers too, but none comes while the mouse rests, so the
            // bit is changed here. With the left button held, Ctrl down turns MK_LBUTTON into
            // MK_LBUTTON | MK_CONTROL and Ctrl up takes it off again.
            d->keys = down ? (d->keys | bit) : (d->keys & ~bit);
            Step(*d);
            // A nonzero return swallows the key, so the focused window does not act on it during
            // the drag.
            return 1;
        }
        if (wParam == VK_ESCAPE) {
            if (down) {
                // Esc does not end the drag by itself. The flag goes to QueryContinueDrag and the
                // source decides; it stays set for later steps.
                d->escape = true;
                Step(*d);
            }
            return 1;
        }
    }
    return ::CallNextHookEx(d ? d->hook : nullptr, code, wParam, lParam);
}

const char* HelperClass() {
    // The static initialiser registers the class on the first call and not again after that.
    static const char* name = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &HelperProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "TvOleDragHelper";
        ::RegisterClassA(&wc);
        return "TvOleDragHelper";
    }();
    return name;
}

}  // namespace

STDAPI RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget) {
    if (pDropTarget == nullptr) return E_INVALIDARG;
    if (!::IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    // A target is a plain pointer in this process, so a window of another process could not be
    // served by it.
    if (pid != ::GetCurrentProcessId()) return DRAGDROP_E_INVALIDHWND;
    if (Targets().count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
    // The reference is taken after all checks, so no failing return has anything to undo.
    pDropTarget->AddRef();
    Targets()[hwnd] = pDropTarget;
    return S_OK;
}

STDAPI RevokeDragDrop(HWND hwnd) {
    auto it = Targets().find(hwnd);
    if (it == Targets().end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = it->second;
    // The entry goes before the release, since the release may run the target's destructor and
    // that may look at the registrations again.
    Targets().erase(it);
    target->Release();
    return S_OK;
}

// Runs the drag in a message loop of its own and returns when Step or a lost capture has finished
// it. Windows of this thread keep getting messages meanwhile, so the caller's code can be
// re-entered before this returns.
STDAPI DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect) {
    if (pDataObj == nullptr || pDropSource == nullptr || pdwEffect == nullptr) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    if (t_drag != nullptr) return E_UNEXPECTED;  // one drag at a time
    Drag d;
    d.data = pDataObj;
    d.source = pDropSource;
    d.allowed = dwOKEffects;
    // A window of its own at the screen's origin takes the mouse for the drag.
    d.helper = ::CreateWindowExA(0, HelperClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
    // Nothing has been published or hooked yet, so this return needs no cleanup.
    if (d.helper == nullptr) return E_OUTOFMEMORY;
    ::GetCursorPos(&d.pt);
    // The drag usually starts with a button already down, and no message will report that again,
    // so the starting key state is read here.
    if (::GetKeyState(VK_LBUTTON) < 0) d.keys |= MK_LBUTTON;
    if (::GetKeyState(VK_RBUTTON) < 0) d.keys |= MK_RBUTTON;
    if (::GetKeyState(VK_CONTROL) < 0) d.keys |= MK_CONTROL;
    if (::GetKeyState(VK_SHIFT) < 0) d.keys |= MK_SHIFT;
    // Set before the hook and the capture, because both callbacks find the drag through it.
    t_drag = &d;
    d.hook = ::SetWindowsHookExA(WH_KEYBOARD, &KeyHook, nullptr, ::GetCurrentThreadId());
    ::SetCapture(d.helper);
    // A first step without waiting for input: a target already under the pointer gets its
    // DragEnter, and a source that wants to stop at once can do so.
    Step(d);
    MSG msg;
    while (!d.done) {
        // WM_QUIT was meant for the application's main loop. It is posted again so that loop still
        // sees it, and the drag ends as a cancel.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            Leave(d);
            d.effect = DROPEFFECT_NONE;
            Finish(d, DRAGDROP_S_CANCEL);
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (d.hook != nullptr) ::UnhookWindowsHookEx(d.hook);
    // Cleared before the capture is released: the WM_CAPTURECHANGED that ReleaseCapture sends then
    // finds no drag and cannot alter the result.
    t_drag = nullptr;
    if (::GetCapture() == d.helper) ::ReleaseCapture();
    ::DestroyWindow(d.helper);
    if (d.target != nullptr) d.target->Release();
    *pdwEffect = d.result == DRAGDROP_S_DROP ? d.effect : DROPEFFECT_NONE;
    return d.result;
}

// ---- the clipboard ----------------------------------------------------------------------------

namespace {

// The data object the clipboard holds for this process, and the window
// that owns the clipboard on its behalf.
IDataObject* g_clipObject = nullptr;
HWND g_clipOwner = nullptr;

// Gets one format from the object as a global block the clipboard may own, or null if there is
// none to give. SetClipboardData passes ownership to the system, so a block that belongs to
// someone else cannot be handed over directly.
HGLOBAL Render(IDataObject* object, UINT format) {
    FORMATETC fe = {static_cast<CLIPFORMAT>(format), nullptr, 1, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(object->GetData(&fe, &medium)) || medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr) return nullptr;
    if (medium.pUnkForRelease == nullptr) return medium.hGlobal;  // ours to hand on
    // Someone else owns the block: the clipboard gets a copy.
    const SIZE_T size = ::GlobalSize(medium.hGlobal);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy != nullptr) {
        std::memcpy(::GlobalLock(copy), ::GlobalLock(medium.hGlobal), size);
        ::GlobalUnlock(copy);
        ::GlobalUnlock(medium.hGlobal);
    }
    // Runs whether or not the copy was made, so the medium's owner gets its block back even when
    // memory is short.
    ReleaseStgMedium(&medium);
    return copy;
}

std::vector<FORMATETC> FormatsOf(IDataObject* object) {
    std::vector<FORMATETC> out;
    IEnumFORMATETC* e = nullptr;
    if (FAILED(object->EnumFormatEtc(DATADIR_GET, &e)) || e == nullptr) return out;
    FORMATETC fe;
    ULONG got = 0;
    while (e->Next(1, &fe, &got) == S_OK && got == 1) {
        // tymed is a set of bits, so a format offered as both stream and global memory is kept.
        // One without TYMED_HGLOBAL is left out, since Render can ask for nothing else.
        if (fe.tymed & TYMED_HGLOBAL) out.push_back(fe);
    }
    e->Release();
    return out;
}

// The global is cleared before the release, so code run by the object's destructor already finds
// the clipboard without an object.
void LetGo() {
    IDataObject* object = g_clipObject;
    g_clipObject = nullptr;
    if (object != nullptr) object->Release();
}

LRESULT CALLBACK ClipOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_RENDERFORMAT:
        // The program asking for the data has the clipboard open at this point, so the handler
        // puts the block in without opening or closing it.
        if (g_clipObject != nullptr) {
            if (HGLOBAL h = Render(g_clipObject, static_cast<UINT>(wParam))) ::SetClipboardData(static_cast<UINT>(wParam), h);
        }
        return 0;
    case WM_RENDERALLFORMATS:
        // Sent when the owner window is about to be destroyed with promised formats still open.
        // Nobody holds the clipboard for us here, unlike WM_RENDERFORMAT, so it must be opened
        // first.
        if (g_clipObject != nullptr && ::OpenClipboard(hwnd)) {
            for (const FORMATETC& fe : FormatsOf(g_clipObject)) {
                if (HGLOBAL h = Render(g_clipObject, fe.cfFormat)) ::SetClipboardData(fe.cfFormat, h);
            }
            ::CloseClipboard();
        }
        return 0;
    case WM_DESTROYCLIPBOARD: LetGo(); return 0;
    default: return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

HWND ClipOwner() {
    // The window is reused while it lives and made again if it was destroyed. Its messages are
    // handled on the thread that created it, so that thread must pump messages for promised
    // formats to be delivered to other programs.
    if (g_clipOwner != nullptr && ::IsWindow(g_clipOwner)) return g_clipOwner;
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &ClipOwnerProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "TvOleClipboardOwner";
        return ::RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    g_clipOwner = ::CreateWindowExA(0, "TvOleClipboardOwner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    return g_clipOwner;
}

// A data object over whatever the clipboard holds now.
class ClipboardObject final : public IDataObject {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *ppv = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetData(FORMATETC* fe, STGMEDIUM* medium) override {
        if (fe == nullptr || medium == nullptr) return E_INVALIDARG;
        std::memset(medium, 0, sizeof *medium);
        if (!(fe->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (!::OpenClipboard(ClipOwner())) return CLIPBRD_E_CANT_OPEN;
        // If this process promised the format, this call sends WM_RENDERFORMAT to the owner
        // window, and Render then fetches the data from the object set with OleSetClipboard.
        HANDLE h = ::GetClipboardData(fe->cfFormat);
        HRESULT hr = DV_E_FORMATETC;
        if (h != nullptr) {
            // The caller owns what it gets: a copy of the clipboard's block.
            const SIZE_T size = ::GlobalSize(h);
            HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
            if (copy != nullptr) {
                std::memcpy(::GlobalLock(copy), ::GlobalLock(h), size);
                ::GlobalUnlock(copy);
                ::GlobalUnlock(h);
                medium->tymed = TYMED_HGLOBAL;
                medium->hGlobal = copy;
                hr = S_OK;
            } else {
                hr = E_OUTOFMEMORY;
            }
        }
        ::CloseClipboard();
        return hr;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* fe) override {
        if (fe == nullptr) return E_INVALIDARG;
        if (!(fe->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        // Asks about availability without opening the clipboard, so it does not fail while another
        // program has it open and no promised format is rendered.
        return ::IsClipboardFormatAvailable(fe->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The caller may look at ptd even after a failure, so it is made null.
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        // The formats are a snapshot taken while the clipboard is open; later changes to the
        // clipboard do not reach the enumerator.
        std::vector<FORMATETC> formats;
        if (::OpenClipboard(ClipOwner())) {
            for (UINT f = ::EnumClipboardFormats(0); f != 0; f = ::EnumClipboardFormats(f)) {
                formats.push_back({static_cast<CLIPFORMAT>(f), nullptr, 1, -1, TYMED_HGLOBAL});
            }
            ::CloseClipboard();
        }
        return TvCreateFormatEnumerator(static_cast<ULONG>(formats.size()), formats.data(), out);
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ULONG refs_ = 1;
};

}  // namespace

STDAPI OleSetClipboard(IDataObject* pDataObj) {
    HWND owner = ClipOwner();
    if (owner == nullptr || !::OpenClipboard(owner)) return CLIPBRD_E_CANT_OPEN;
    if (pDataObj == nullptr) {
        // Only our own object is taken off; another program's data stays.
        if (::GetClipboardOwner() == owner) ::EmptyClipboard();
        ::CloseClipboard();
        return S_OK;
    }
    ::EmptyClipboard();  // tells the owner (WM_DESTROYCLIPBOARD): the old object goes
    // Stored after EmptyClipboard on purpose: that call can run LetGo through the owner window,
    // which would release the new object if it were already in g_clipObject.
    pDataObj->AddRef();
    g_clipObject = pDataObj;
    // A null handle promises the format without producing it. The data are rendered when somebody
    // asks, so a large object costs nothing until it is pasted.
    for (const FORMATETC& fe : FormatsOf(pDataObj)) ::SetClipboardData(fe.cfFormat, nullptr);
    ::CloseClipboard();
    return S_OK;
}

STDAPI OleGetClipboard(IDataObject** ppDataObj) {
    if (ppDataObj == nullptr) return E_INVALIDARG;
    *ppDataObj = new (std::nothrow) ClipboardObject;
    return *ppDataObj ? S_OK : E_OUTOFMEMORY;
}

STDAPI OleFlushClipboard() {
    if (g_clipObject == nullptr) return S_OK;
    HWND owner = ClipOwner();
    if (!::OpenClipboard(owner)) return CLIPBRD_E_CANT_OPEN;
    IDataObject* object = g_clipObject;
    // The clipboard is not emptied first: each real block replaces the promise made for its
    // format, and emptying would drop the object before it was rendered.
    for (const FORMATETC& fe : FormatsOf(object)) {
        if (HGLOBAL h = Render(object, fe.cfFormat)) ::SetClipboardData(fe.cfFormat, h);
    }
    ::CloseClipboard();
    // The data stay; the object goes.
    LetGo();
    return S_OK;
}

STDAPI OleIsCurrentClipboard(IDataObject* pDataObj) {
    // Compares the pointer itself, so it says S_FALSE again once the object was flushed or another
    // program took the clipboard.
    return pDataObj != nullptr && pDataObj == g_clipObject ? S_OK : S_FALSE;
}
