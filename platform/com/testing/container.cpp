// The test container: a host window, the site's interfaces, a property bag
// and an event sink, all owned by the container (their reference counts are
// kept but never free them).
#include <tvcomtest/container.h>

#include <algorithm>
#include <cctype>

namespace tvcomtest {

namespace {

// Plays the host side of an ActiveX control for tests. A control made by Create is given the Site,
// through which it asks for its window, rectangle and ambient values, and asks to be saved;
// loading and saving run through the Bag, which keeps the container's property map as text. Advise
// connects the Sink, which records events in eventLog and eventArgs. These helpers hold a plain
// pointer back to the container and share its state, so the control must let go of them before the
// destructor deletes them; Release sees to that. Property pages are separate objects, shown in
// their own frame.
std::string Narrow(const OLECHAR* text) {
    std::string out;
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        out += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

std::string Narrow(BSTR b, UINT n) {
    std::string out;
    for (UINT i = 0; i < n; ++i) {
        out += b[i] < 0x100 ? static_cast<char>(b[i]) : '?';
    }
    return out;
}

std::string AsText(const VARIANT& v) {
    VARIANT t;
    VariantInit(&t);
    std::string out = "?";
    // VARIANT_ALPHABOOL makes a boolean come out as True or False instead of -1 or 0. A value that
    // cannot be turned into text leaves the "?".
    if (SUCCEEDED(VariantChangeType(&t, &v, VARIANT_ALPHABOOL, VT_BSTR))) {
        out = Narrow(t.bstrVal, SysStringLen(t.bstrVal));
    }
    VariantClear(&t);
    return out;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

const char* HostClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = "TvComTestHost";
        RegisterClassA(&wc);
        registered = true;
    }
    return "TvComTestHost";
}

}  // namespace

// The count stops at 1 and nothing is deleted here: after one AddRef, two Releases give 1 and 1
// again. The Container deletes these objects itself, so one Release too many by a control does not
// end their life.
#define TV_OWNED_IUNKNOWN                                   \
    ULONG AddRef() override { return ++refs; }              \
    ULONG Release() override { return refs > 1 ? --refs : 1; } \
    ULONG refs = 1;

struct Container::Site final : IOleClientSite, IOleInPlaceSite, IDispatch {
    Container* c;
    explicit Site(Container* owner) : c(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        // Each of the three bases brings its own IUnknown; answering through IOleClientSite each
        // time gives the one identity pointer COM expects.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
            *ppv = static_cast<IOleClientSite*>(this);
        } else if (IsEqualIID(riid, IID_IOleInPlaceSite) || IsEqualIID(riid, IID_IOleWindow)) {
            *ppv = static_cast<IOleInPlaceSite*>(this);
        } else if (IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    TV_OWNED_IUNKNOWN
    // IOleClientSite
    HRESULT SaveObject() override {
        ++c->saveObjectCalls;
        // The control's request comes back to it as IPersistPropertyBag::Save, which writes into
        // the Bag. The call is counted even when that fails.
        return c->Save(TRUE);
    }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    HRESULT GetWindow(HWND* phwnd) override {
        if (phwnd == nullptr) {
            return E_POINTER;
        }
        *phwnd = c->host_;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override {
        ++c->inPlaceActivations;
        return S_OK;
    }
    HRESULT OnUIActivate() override { return S_OK; }
    // Position and clip are the same rectangle, so the control is not clipped further. Activate
    // and Move set it before they call the control.
    HRESULT GetWindowContext(LPRECT pos, LPRECT clip) override {
        if (pos != nullptr) {
            *pos = c->pos_;
        }
        if (clip != nullptr) {
            *clip = c->pos_;
        }
        return S_OK;
    }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT OnPosRectChange(LPCRECT rect) override { return rect != nullptr ? c->Move(*rect) : E_INVALIDARG; }
    // IDispatch: the ambient properties.
    HRESULT GetTypeInfoCount(UINT* n) override { return n != nullptr ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if ((flags & DISPATCH_PROPERTYGET) == 0 || result == nullptr) {
            return DISP_E_MEMBERNOTFOUND;
        }
        VariantInit(result);
        switch (id) {
        case DISPID_AMBIENT_USERMODE:
            result->vt = VT_BOOL;
            result->boolVal = c->userMode_ ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case DISPID_AMBIENT_BACKCOLOR:
            result->vt = VT_I4;
            // Colour bits go out as a signed number: the default 0x80000005 is read as
            // -2147483643.
            result->lVal = c->backColor_;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }
};

struct Container::Bag final : IPropertyBag {
    Container* c;
    explicit Bag(Container* owner) : c(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
            *ppv = static_cast<IPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TV_OWNED_IUNKNOWN
    HRESULT Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (name == nullptr || var == nullptr) {
            return E_POINTER;
        }
        auto it = c->bag_.find(Key(Narrow(name)));
        if (it == c->bag_.end()) {
            return E_INVALIDARG;
        }
        // The type in vt is the caller's request and must be kept before VariantInit resets it.
        // For a stored "42", VT_I4 gets the number 42, while VT_EMPTY or VT_BSTR gets the text.
        VARTYPE wanted = var->vt;
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = TvSysAllocStringA(it->second.second.c_str());
        VariantInit(var);
        HRESULT hr = wanted == VT_EMPTY || wanted == VT_BSTR ? VariantCopy(var, &text)
                                                             : VariantChangeType(var, &text, 0, wanted);
        VariantClear(&text);
        return hr;
    }
    HRESULT Write(LPCOLESTR name, VARIANT* var) override {
        if (name == nullptr || var == nullptr) {
            return E_POINTER;
        }
        // Values are kept as text, so a true VT_BOOL is stored as True, and Read turns it back
        // into a boolean when asked for one.
        c->SetProperty(Narrow(name), AsText(*var));
        return S_OK;
    }
};

struct Container::Sink final : IDispatch {
    Container* c;
    explicit Sink(Container* owner) : c(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        // A connection point usually asks its sink for the event interface itself, so the IID
        // stored by Advise is answered with the plain IDispatch.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, iid)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TV_OWNED_IUNKNOWN
    IID iid{};
    HRESULT GetTypeInfoCount(UINT* n) override { return n != nullptr ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        if (p == nullptr || (p->cArgs > 0 && p->rgvarg == nullptr)) {
            return E_INVALIDARG;
        }
        std::string line = std::to_string(id) + "(";
        std::vector<VARIANT> args;
        // rgvarg holds the arguments last first, so counting down restores the declared order. For
        // event 5 with 1 and True, rgvarg[0] is True and the line reads 5(1,True); without
        // arguments it is 5().
        for (UINT i = p->cArgs; i-- > 0;) {
            line += AsText(p->rgvarg[i]);
            if (i > 0) {
                line += ",";
            }
            VARIANT v;
            VariantInit(&v);
            // The caller's arguments need last no longer than this call, so a copy is kept; the
            // Container's destructor clears it.
            VariantCopy(&v, &p->rgvarg[i]);
            args.push_back(v);
        }
        c->eventLog.push_back(line + ")");
        c->eventArgs.push_back(std::move(args));
        return S_OK;
    }
};

struct Container::PageSite final : IPropertyPageSite {
    Container* c;
    explicit PageSite(Container* owner) : c(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPageSite)) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TV_OWNED_IUNKNOWN
    HRESULT OnStatusChange(DWORD) override {
        ++c->pageStatusChanges;
        return S_OK;
    }
    HRESULT GetLocaleID(LCID* lcid) override { return lcid != nullptr ? (*lcid = 0x409, S_OK) : E_POINTER; }
};

// Each helper just stores the pointer, so it may be handed out before the container is fully
// built. A window passed in stays the caller's; ownHost_ is set only for one made here.
Container::Container(HWND hwndParent)
    : site_(new Site(this)), pageSite_(new PageSite(this)), bagObject_(new Bag(this)), sink_(new Sink(this)) {
    host_ = hwndParent;
    if (host_ == nullptr) {
        host_ = CreateWindowExA(0, HostClass(), "Control host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 480, 320,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ownHost_ = true;
    }
}

Container::~Container() {
    // The control goes first, while its host window and the helpers it points to still exist. The
    // logged arguments are cleared after that, as VARIANT has no destructor to free a string or an
    // object.
    Release();
    if (ownHost_ && host_ != nullptr) {
        DestroyWindow(host_);
    }
    for (auto& args : eventArgs) {
        for (auto& v : args) {
            VariantClear(&v);
        }
    }
    delete site_;
    delete pageSite_;
    delete bagObject_;
    delete sink_;
}

std::string Container::Key(const std::string& name) {
    std::string k = name;
    for (char& ch : k) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return k;
}

std::string Container::Property(const std::string& name) const {
    auto it = bag_.find(Key(name));
    return it == bag_.end() ? std::string() : it->second.second;
}

// Without a control there is nobody to tell, and one made later can ask the Site for the value.
// The setters store first, because the control may read the value back during this call.
void Container::TellAmbient(DISPID dispid) {
    if (object_ == nullptr) {
        return;
    }
    void* p = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleControl, &p))) {
        static_cast<IOleControl*>(p)->OnAmbientPropertyChange(dispid);
        static_cast<IOleControl*>(p)->Release();
    }
}

void Container::SetUserMode(BOOL bUserMode) {
    userMode_ = bUserMode;
    TellAmbient(DISPID_AMBIENT_USERMODE);
}

void Container::SetBackColor(OLE_COLOR color) {
    backColor_ = color;
    TellAmbient(DISPID_AMBIENT_BACKCOLOR);
}

HRESULT Container::Create(LPCSTR progid) {
    // The old control goes before the new one is looked up, so a ProgID that fails leaves the
    // container without a control. The bag and the ambient values stay.
    Release();
    BSTR wide = TvSysAllocStringA(progid);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(wide, &clsid);
    SysFreeString(wide);
    if (FAILED(hr)) {
        return hr;
    }
    void* p = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &p);
    if (FAILED(hr)) {
        return hr;
    }
    object_ = static_cast<IOleObject*>(p);
    if (SUCCEEDED(object_->QueryInterface(IID_IDispatch, &p))) {
        dispatch_ = static_cast<IDispatch*>(p);
    }
    // From here the control can query ambient values, so the user mode should be set earlier if
    // the control reads it now. If this fails, the object is still held until Release.
    return object_->SetClientSite(static_cast<IOleClientSite*>(site_));
}

HRESULT Container::Load() {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    void* p = nullptr;
    HRESULT hr = object_->QueryInterface(IID_IPersistPropertyBag, &p);
    if (FAILED(hr)) {
        return hr;
    }
    auto* persist = static_cast<IPersistPropertyBag*>(p);
    hr = persist->Load(bagObject_, nullptr);
    persist->Release();
    return hr;
}

HRESULT Container::Save(BOOL bClearDirty) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    void* p = nullptr;
    HRESULT hr = object_->QueryInterface(IID_IPersistPropertyBag, &p);
    if (FAILED(hr)) {
        return hr;
    }
    auto* persist = static_cast<IPersistPropertyBag*>(p);
    // The last TRUE asks for every property, not just changed ones. The bag is not emptied first,
    // so a name the control doesn't write keeps its old text.
    hr = persist->Save(bagObject_, bClearDirty, TRUE);
    persist->Release();
    return hr;
}

HRESULT Container::Activate(const RECT& rect) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    // Set before the verb runs, because the control can ask for it through GetWindowContext while
    // activating.
    pos_ = rect;
    return object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host_, &rect);
}

HRESULT Container::Move(const RECT& rect) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    pos_ = rect;
    void* p = nullptr;
    HRESULT hr = object_->QueryInterface(IID_IOleInPlaceObject, &p);
    if (FAILED(hr)) {
        return hr;
    }
    hr = static_cast<IOleInPlaceObject*>(p)->SetObjectRects(&rect, &rect);
    static_cast<IOleInPlaceObject*>(p)->Release();
    return hr;
}

HWND Container::ControlWindow() const {
    if (object_ == nullptr) {
        return nullptr;
    }
    void* p = nullptr;
    HWND hwnd = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, &p))) {
        static_cast<IOleInPlaceObject*>(p)->GetWindow(&hwnd);
        static_cast<IOleInPlaceObject*>(p)->Release();
    }
    return hwnd;
}

HRESULT Container::Advise(REFIID iid) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    Unadvise();
    void* p = nullptr;
    HRESULT hr = object_->QueryInterface(IID_IConnectionPointContainer, &p);
    if (FAILED(hr)) {
        return hr;
    }
    auto* cpc = static_cast<IConnectionPointContainer*>(p);
    hr = cpc->FindConnectionPoint(iid, &point_);
    cpc->Release();
    if (FAILED(hr)) {
        return hr;
    }
    // Must be in place before the call below, during which the connection point may query the sink
    // for this IID.
    sink_->iid = iid;
    hr = point_->Advise(sink_, &cookie_);
    if (FAILED(hr)) {
        // Cleared so that a non-null point_ means a live connection, which Unadvise relies on.
        point_->Release();
        point_ = nullptr;
    }
    return hr;
}

HRESULT Container::Unadvise() {
    if (point_ == nullptr) {
        return S_FALSE;
    }
    HRESULT hr = point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
    cookie_ = 0;
    return hr;
}

HRESULT Container::Close(DWORD dwSaveOption) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    return object_->Close(dwSaveOption);
}

HRESULT Container::ShowPages(const RECT& rect) { return ShowPagesAt(rect, false); }

HRESULT Container::ShowPages(POINT at) { return ShowPagesAt(RECT{at.x, at.y, at.x, at.y}, true); }

HRESULT Container::ShowPagesAt(RECT rect, bool ownSize) {
    if (object_ == nullptr) {
        return OLE_E_NOTRUNNING;
    }
    ClosePages();
    void* p = nullptr;
    HRESULT hr = object_->QueryInterface(IID_ISpecifyPropertyPages, &p);
    if (FAILED(hr)) {
        return hr;
    }
    CAUUID ids{0, nullptr};
    hr = static_cast<ISpecifyPropertyPages*>(p)->GetPages(&ids);
    static_cast<ISpecifyPropertyPages*>(p)->Release();
    if (FAILED(hr)) {
        return hr;
    }
    IUnknown* objects[1] = {object_};
    for (ULONG i = 0; i < ids.cElems && SUCCEEDED(hr); ++i) {
        void* q = nullptr;
        hr = CoCreateInstance(ids.pElems[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, &q);
        if (FAILED(hr)) {
            break;
        }
        auto* page = static_cast<IPropertyPage*>(q);
        // Stored at once, so that ClosePages lets go of it even if a later step fails.
        pages_.push_back(page);
        page->SetPageSite(pageSite_);
        page->SetObjects(1, objects);
        PROPPAGEINFO info{};
        if (SUCCEEDED(page->GetPageInfo(&info))) {
            pageTitles.push_back(Narrow(info.pszTitle));
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
            if (ownSize) {
                // Grows to the largest page in each direction: from 8,8, pages of 200x100 and
                // 150x160 give 8,8,208,168. With the margins the client area is then 216x176.
                rect.right = std::max(rect.right, rect.left + info.size.cx);
                rect.bottom = std::max(rect.bottom, rect.top + info.size.cy);
            }
        }
    }
    if (SUCCEEDED(hr)) {
        RECT frame{0, 0, rect.right + 40, rect.bottom + 80};
        if (ownSize) {
            // The page's margin on every side.
            frame = {0, 0, rect.right + rect.left, rect.bottom + rect.top};
            AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        }
        pageFrame_ = CreateWindowExA(0, HostClass(), "Properties", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                     frame.right - frame.left, frame.bottom - frame.top, host_, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    }
    // A second pass, because the common rectangle is final only when the pages have given their
    // sizes.
    for (size_t i = 0; i < pages_.size() && SUCCEEDED(hr); ++i) {
        hr = pages_[i]->Activate(pageFrame_, &rect, FALSE);
        // One page shows at a time: the first.
        if (SUCCEEDED(hr)) {
            hr = pages_[i]->Show(i == 0 ? SW_SHOW : SW_HIDE);
        }
    }
    // Reached after a failure in the loops as well, so the id array is freed; pages already made
    // stay until ClosePages.
    CoTaskMemFree(ids.pElems);
    if (SUCCEEDED(hr)) {
        ShowWindow(pageFrame_, SW_SHOW);
    }
    return hr;
}

HRESULT Container::ApplyPages() {
    for (IPropertyPage* page : pages_) {
        // An unchanged page answers S_FALSE, which is also a success code, so the test is for S_OK
        // itself. The first failure ends the loop with later pages not applied.
        if (page->IsPageDirty() == S_OK) {
            if (HRESULT hr = page->Apply(); FAILED(hr)) {
                return hr;
            }
        }
    }
    return S_OK;
}

HWND Container::PageWindow(size_t index) const {
    if (pageFrame_ == nullptr || index >= pages_.size()) {
        return nullptr;
    }
    HWND child = GetWindow(pageFrame_, GW_CHILD);
    // Pages are made in order; the last made is first in z-order.
    std::vector<HWND> children;
    for (; child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    // When the counts differ, position no longer tells which window is whose. With three pages the
    // list is third, second, first, so index 0 takes children[2].
    if (children.size() != pages_.size()) {
        return nullptr;
    }
    return children[children.size() - 1 - index];
}

// Each page is told to take down its own window, then to give up the control and the site, before
// the frame that holds it goes.
void Container::ClosePages() {
    for (IPropertyPage* page : pages_) {
        page->Deactivate();
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
        page->Release();
    }
    pages_.clear();
    pageTitles.clear();
    if (pageFrame_ != nullptr) {
        DestroyWindow(pageFrame_);
        pageFrame_ = nullptr;
    }
}

// Order matters: pages go while the control lives, and events stop before Close, so closing is not
// logged. OLECLOSE_NOSAVE drops unsaved changes; a caller who wants them calls Close with a save
// option first. Taking the site away ends the control's use of it before the destructor deletes
// it. Pointers are reset, so a second call finds nothing to do.
void Container::Release() {
    ClosePages();
    Unadvise();
    if (object_ != nullptr) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    if (dispatch_ != nullptr) {
        dispatch_->Release();
        dispatch_ = nullptr;
    }
    if (object_ != nullptr) {
        object_->Release();
        object_ = nullptr;
    }
}

}  // namespace tvcomtest
