// Hosting a control in the test container: ambient UserMode, a property bag
// both ways, activation at a rectangle and moving, SaveObject only when the
// control is dirty, and events through the container's sink.
#include <tvcomtest/container.h>

#include "comtest.h"
#include "probe_odl.h"

using namespace comtest;

namespace {

// Drives a registered probe control through a test container, from creation and property loading
// to drawing, activation, keys, pages and closing. The fixture registers the module and then
// builds a new container for each test, and the test creates the control by ProgID before it uses
// Dispatch() or Object(). Many checks write on one side and read on the other: a value goes in
// through the bag, a page or a key, and Get reads it back through IDispatch. The ambient values,
// bag, event log and counters belong to the container, so nothing in them carries over to the next
// test.
class Hosting : public Apartment {
protected:
    void SetUp() override {
        Apartment::SetUp();
        // Registration has to come before any Create, which finds the control by its ProgID.
        ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
        container = std::make_unique<tvcomtest::Container>();
    }
    void TearDown() override {
        // The container goes first, so that whatever it still holds of the control is let go while
        // the base fixture's set-up stands.
        container.reset();
        Apartment::TearDown();
    }

    // Reads a property through Invoke with no arguments. The check is EXPECT because ASSERT cannot
    // be used in a function that returns a value. The caller owns the result, so a text property
    // must be passed to VariantClear; the numbers and booleans need no clearing.
    VARIANT Get(DISPID id) {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        EXPECT_EQ(S_OK, container->Dispatch()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr,
                                                      nullptr));
        return r;
    }
    HRESULT Put(DISPID id, LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        // A property put must name its value argument DISPID_PROPERTYPUT, hence one argument and
        // one named argument in the DISPPARAMS below. The HRESULT is returned so that each test
        // can assert on it.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS p = {&v, &put, 1, 1};
        return container->Dispatch()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
    }
    // The control window's place in the host window's client area.
    RECT PlaceOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        // GetWindowRect answers in screen coordinates. Mapping two points from the null window
        // converts both corners of the rectangle to the parent's client area, the terms in which
        // Activate, Move and ShowPages take their rectangles.
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    std::unique_ptr<tvcomtest::Container> container;
};

}  // namespace

TEST_F(Hosting, UserModeFalseAndTrueAreToldApart) {
    container->SetUserMode(FALSE);
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    VARIANT r = Get(hostidUserMode);
    EXPECT_EQ(VT_BOOL, r.vt);
    EXPECT_EQ(VARIANT_FALSE, r.boolVal);
    // The mode changes while the control is alive, so the second read passes only if the control
    // stops giving its first answer.
    container->SetUserMode(TRUE);
    r = Get(hostidUserMode);
    EXPECT_EQ(VARIANT_TRUE, r.boolVal);
}

TEST_F(Hosting, APropertyBagLoadsAndSavesBack) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    container->SetProperty("Count", "12");
    // The name is in lower case on purpose: the control exchanges it as "Caption", so loading
    // shows that the bag matches names without regard to case.
    container->SetProperty("caption", "hello");
    ASSERT_EQ(S_OK, container->Load());
    VARIANT r = Get(hostidCount);
    EXPECT_EQ(12, r.lVal);
    r = Get(hostidCaption);
    EXPECT_EQ("hello", Text(r.bstrVal));
    VariantClear(&r);
    r = Get(hostidFlag);
    EXPECT_EQ(VARIANT_FALSE, r.boolVal) << "a property the bag lacks takes its default";

    // A bag value of the wrong kind leaves the default too.
    container->SetProperty("Count", "lots");
    ASSERT_EQ(S_OK, container->Load());
    r = Get(hostidCount);
    EXPECT_EQ(3, r.lVal);

    // The reload above left Count at its default of 3, so 41 can only come from this put. Caption
    // is still "hello", because the bag kept that entry for the second load.
    ASSERT_EQ(S_OK, Put(hostidCount, 41));
    // Emptying the bag first means that whatever is found in it afterwards was written by Save.
    // Flag is written as well, though it still has its default value.
    container->ClearProperties();
    ASSERT_EQ(S_OK, container->Save());
    EXPECT_EQ("41", container->Property("Count"));
    EXPECT_EQ("hello", container->Property("Caption"));
    EXPECT_EQ("False", container->Property("Flag"));
}

TEST_F(Hosting, ActivationPlacesTheWindowAndSetObjectRectsMovesIt) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    // Creating the control makes no window; that waits for Activate.
    EXPECT_EQ(nullptr, container->ControlWindow());
    RECT at{10, 20, 110, 70};
    ASSERT_EQ(S_OK, container->Activate(at));
    HWND child = container->ControlWindow();
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(container->HostWindow(), GetParent(child));
    EXPECT_NE(0, GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    RECT place = PlaceOf(child);
    EXPECT_EQ(10, place.left);
    EXPECT_EQ(20, place.top);
    EXPECT_EQ(110, place.right);
    EXPECT_EQ(70, place.bottom);
    EXPECT_EQ(1, container->inPlaceActivations);

    // Position and size both change here, from 100 by 50 at (10,20) to 200 by 100 at (30,40), so a
    // move that kept the old size would fail.
    RECT moved{30, 40, 230, 140};
    ASSERT_EQ(S_OK, container->Move(moved));
    place = PlaceOf(child);
    EXPECT_EQ(30, place.left);
    EXPECT_EQ(40, place.top);
    EXPECT_EQ(230, place.right);
    EXPECT_EQ(140, place.bottom);

    // Activating again keeps the one window.
    ASSERT_EQ(S_OK, container->Activate(at));
    EXPECT_EQ(child, container->ControlWindow());
    EXPECT_EQ(1, container->inPlaceActivations);

    ASSERT_EQ(S_OK, container->Close(OLECLOSE_NOSAVE));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(Hosting, CloseSavesOnlyWhenDirty) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 50, 50}));
    // Nothing has changed since creation, so the control is clean and the site's SaveObject must
    // not be called.
    ASSERT_EQ(S_OK, container->Close(OLECLOSE_SAVEIFDIRTY));
    EXPECT_EQ(0, container->saveObjectCalls);

    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 50, 50}));
    // The put runs the control's OnCountChanged, which sets the dirty flag that the next close
    // looks at.
    ASSERT_EQ(S_OK, Put(hostidCount, 9));
    ASSERT_EQ(S_OK, container->Close(OLECLOSE_SAVEIFDIRTY));
    EXPECT_EQ(1, container->saveObjectCalls);
    EXPECT_EQ("9", container->Property("Count")) << "the site's SaveObject saved the control";
    // Saving cleared the dirty flag: a second close saves nothing.
    ASSERT_EQ(S_OK, container->Close(OLECLOSE_SAVEIFDIRTY));
    EXPECT_EQ(1, container->saveObjectCalls);
    // Without asking to save, a dirty control is not saved.
    ASSERT_EQ(S_OK, Put(hostidCount, 10));
    ASSERT_EQ(S_OK, container->Close(OLECLOSE_NOSAVE));
    EXPECT_EQ(1, container->saveObjectCalls);
}

TEST_F(Hosting, EventsArriveThroughTheContainersSinkUntilUnadvised) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    // These two values are what the control's Fire sends, so the expected log text below follows
    // from them: 7 and x.
    container->SetProperty("Count", "7");
    container->SetProperty("Caption", "x");
    ASSERT_EQ(S_OK, container->Load());
    ASSERT_EQ(S_OK, container->Advise(DIID_ComProbeEvents));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, container->Dispatch()->Invoke(hostidFire, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                                  nullptr));
    ASSERT_EQ(1u, container->eventLog.size());
    EXPECT_EQ("1(7,x)", container->eventLog[0]);
    ASSERT_EQ(2u, container->eventArgs[0].size());
    // The arguments are kept in call order, the long before the text, although DISPPARAMS carries
    // them last to first.
    EXPECT_EQ(VT_I4, container->eventArgs[0][0].vt);
    EXPECT_EQ(VT_BSTR, container->eventArgs[0][1].vt);
    ASSERT_EQ(S_OK, container->Unadvise());
    // Firing with no sink connected still succeeds; the log just stays at one entry.
    ASSERT_EQ(S_OK, container->Dispatch()->Invoke(hostidFire, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                                  nullptr));
    EXPECT_EQ(1u, container->eventLog.size());
}

TEST_F(Hosting, AmbientBackColorIsTranslated) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    void* p = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IUnknown, &p));
    // Goes from the COM identity to the C++ object behind it, so that the control's own members
    // can be called directly. This works only because the control runs in the same process.
    auto* control = dynamic_cast<COleControl*>(AfxGetAutomationTarget(static_cast<IUnknown*>(p)));
    // The reference from QueryInterface can go before control is used, since the container keeps
    // the object alive.
    static_cast<IUnknown*>(p)->Release();
    ASSERT_NE(nullptr, control);
    container->SetBackColor(0x00123456);
    EXPECT_EQ(0x00123456u, control->TranslateColor(control->AmbientBackColor()));
    // An OLE_COLOR with the high bit set carries a system colour index in its low bits, so
    // translation must look the colour up. The plain RGB value above passes through unchanged.
    container->SetBackColor(static_cast<OLE_COLOR>(0x80000000u | COLOR_BTNFACE));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), control->TranslateColor(control->AmbientBackColor()));
    DWORD misc = 0;
    ASSERT_EQ(S_OK, container->Object()->GetMiscStatus(DVASPECT_CONTENT, &misc));
    // This flag asks a container to set the client site before it loads the control's state, so
    // that ambient properties can be read during loading.
    EXPECT_NE(0u, misc & OLEMISC_SETCLIENTSITEFIRST);
}

TEST_F(Hosting, TheControlDrawsIntoAContainersDCWithinItsBounds) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    container->SetBackColor(0x00123456);
    void* p = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IViewObject2, &p));
    auto* view = static_cast<IViewObject2*>(p);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, not the memory DC: a new memory DC holds a one-pixel
    // monochrome bitmap, and matching that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 60);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 100, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bounds are smaller than the white bitmap. Pixel (30,30) lies inside and must have the
    // ambient colour; (5,5) and (70,50) lie outside and must stay white.
    RECTL bounds{10, 10, 60, 40};
    ASSERT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
    EXPECT_EQ(0x00123456u, GetPixel(dc, 30, 30) & 0x00FFFFFFu);
    EXPECT_EQ(0x00FFFFFFu, GetPixel(dc, 5, 5) & 0x00FFFFFFu);
    EXPECT_EQ(0x00FFFFFFu, GetPixel(dc, 70, 50) & 0x00FFFFFFu);
    EXPECT_EQ(DV_E_DVASPECT, view->Draw(4, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));

    SIZEL size{1000, 500};
    // The extent is set through IOleObject and read through IViewObject2, so both interfaces must
    // work from the same stored size.
    ASSERT_EQ(S_OK, container->Object()->SetExtent(DVASPECT_CONTENT, &size));
    SIZEL got{};
    ASSERT_EQ(S_OK, view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &got));
    EXPECT_EQ(1000, got.cx);
    EXPECT_EQ(500, got.cy);
    view->Release();
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(Hosting, TheControlTellsItsClassAndEventsAndItsMapAgreesWithThem) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    void* p = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IProvideClassInfo2, &p));
    auto* info = static_cast<IProvideClassInfo2*>(p);
    IID events{};
    ASSERT_EQ(S_OK, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
    EXPECT_TRUE(IsEqualIID(events, DIID_ComProbeEvents));
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(S_OK, info->GetClassInfo(&coclass));
    info->Release();
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_ComProbeHostCtl));
    coclass->ReleaseTypeAttr(attr);
    IID source{};
    // The event interface is found a second time, now from the coclass in the type library, and
    // must agree with what GetGUID answered.
    ASSERT_EQ(S_OK, TvComDefaultSource(coclass, &source));
    EXPECT_TRUE(IsEqualIID(source, DIID_ComProbeEvents));
    // The default interface is the one the control's map serves.
    HREFTYPE ref = 0;
    ITypeInfo* iface = nullptr;
    ASSERT_EQ(S_OK, coclass->GetRefTypeOfImplType(0, &ref));
    ASSERT_EQ(S_OK, coclass->GetRefTypeInfo(ref, &iface));
    CString report;
    // Compares the C++ dispatch map with the type library's interface. A change to one without the
    // other fails here, and the report gives the details.
    EXPECT_TRUE(AfxCheckDispatchMap(AfxGetAutomationTarget(container->Dispatch()), iface, &report))
        << report.GetString();
    iface->Release();
    coclass->Release();
}

TEST_F(Hosting, TheContainerOffersKeysToTheControlFirst) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 80, 40}));
    void* p = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IOleInPlaceActiveObject, &p));
    auto* active = static_cast<IOleInPlaceActiveObject*>(p);
    // The later checks are relative to this value, so the test does not depend on the count the
    // control starts with.
    LONG before = Get(hostidCount).lVal;
    // The message is built by hand and given straight to the active object, so neither keyboard
    // focus nor a message queue plays a part.
    MSG msg{};
    msg.hwnd = container->ControlWindow();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F2;
    EXPECT_EQ(S_OK, active->TranslateAccelerator(&msg));
    EXPECT_EQ(before + 1, Get(hostidCount).lVal);
    msg.wParam = VK_F3;
    EXPECT_EQ(S_FALSE, active->TranslateAccelerator(&msg)) << "a key the control does not take";
    EXPECT_EQ(before + 1, Get(hostidCount).lVal);
    active->Release();
}

TEST_F(Hosting, ThePageShowsInItsFrameAndAppliesToTheControl) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    // The value is set before the pages are shown, because the page reads the control only when
    // its dialog is initialised.
    ASSERT_EQ(S_OK, Put(hostidCount, 21));
    RECT at{8, 8, 248, 98};
    ASSERT_EQ(S_OK, container->ShowPages(at));
    ASSERT_EQ(1u, container->pageTitles.size());
    EXPECT_EQ("Probe page", container->pageTitles[0]);
    HWND page = container->PageWindow(0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(container->PageFrame(), GetParent(page));
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_NE(0, GetWindowLongA(page, GWL_STYLE) & WS_CHILD);
    RECT place = PlaceOf(page);
    EXPECT_EQ(8, place.left);
    EXPECT_EQ(8, place.top);
    EXPECT_EQ(248, place.right);
    EXPECT_EQ(98, place.bottom);
    // The page's field shows the control's value; a change there is applied.
    char text[32] = {};
    GetDlgItemTextA(page, IDC_PROBE_COUNT, text, sizeof text);
    EXPECT_STREQ("21", text);
    int before = container->pageStatusChanges;
    SetDlgItemTextA(page, IDC_PROBE_COUNT, "77");
    // The change notice is sent explicitly, so the page's handler runs whatever the edit field
    // sends by itself. For the same reason the check below asks for more status changes than
    // before, not for exactly one more.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PROBE_COUNT, EN_CHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_PROBE_COUNT)));
    EXPECT_GT(container->pageStatusChanges, before) << "the page told its frame it is dirty";
    ASSERT_EQ(S_OK, container->ApplyPages());
    EXPECT_EQ(77, Get(hostidCount).lVal);
    container->ClosePages();
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(Hosting, AControlAddsInterfacesThroughItsHook) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    void* p = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IObjectSafety, &p));
    auto* safety = static_cast<IObjectSafety*>(p);
    DWORD supported = 0, enabled = 0;
    ASSERT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
    EXPECT_EQ(static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_CALLER), supported);
    EXPECT_EQ(0u, enabled);
    // The mask names the bits to change and the last argument gives their new values. Here both
    // are the caller bit, so the next query reports it as enabled.
    EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                      INTERFACESAFE_FOR_UNTRUSTED_CALLER));
    ASSERT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
    EXPECT_EQ(static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_CALLER), enabled);
    // The data option is not offered for IDispatch, so the whole request is refused.
    EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                        INTERFACESAFE_FOR_UNTRUSTED_DATA));
    EXPECT_EQ(E_NOINTERFACE, safety->GetInterfaceSafetyOptions(IID_IOleObject, &supported, &enabled));
    // The hooked interface is one of the object's: it answers the others.
    void* q = nullptr;
    ASSERT_EQ(S_OK, safety->QueryInterface(IID_IOleObject, &q));
    // Getting the same IOleObject pointer shows that the hooked interface passes QueryInterface on
    // to the control.
    EXPECT_EQ(static_cast<void*>(container->Object()), q);
    static_cast<IUnknown*>(q)->Release();
    safety->Release();
}

TEST_F(Hosting, AStreamSavesAndLoadsTheControlAndADamagedOneLeavesDefaults) {
    ASSERT_EQ(S_OK, container->Create(PROBE_HOST_PROGID));
    // All three properties get values other than their defaults (41, "hello", True), so a load
    // that did nothing could not pass for one that worked.
    container->SetProperty("Caption", "hello");
    container->SetProperty("Flag", "True");
    ASSERT_EQ(S_OK, container->Load());
    ASSERT_EQ(S_OK, Put(hostidCount, 41));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    CLSID clsid{};
    ASSERT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_ComProbeHost, clsid));

    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    // TRUE asks Save to clear the dirty flag as well, which is why IsDirty answers S_FALSE next.
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    STATSTG st{};
    ASSERT_EQ(S_OK, stream->Stat(&st, STATFLAG_NONAME));
    ULARGE_INTEGER max{};
    ASSERT_EQ(S_OK, persist->GetSizeMax(&max));
    // For this control GetSizeMax must be the exact number of bytes saved, not merely an upper
    // limit.
    EXPECT_EQ(st.cbSize.QuadPart, max.QuadPart);

    // Saving and loading both move the stream position, so each load has to start with this. A
    // failed ASSERT in the lambda leaves only the lambda, not the test.
    auto rewind = [&] {
        LARGE_INTEGER zero{};
        ASSERT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
    };
    auto expect = [&](LONG count, const char* caption, VARIANT_BOOL flag) {
        VARIANT r = Get(hostidCount);
        EXPECT_EQ(count, r.lVal);
        r = Get(hostidCaption);
        EXPECT_EQ(caption, Text(r.bstrVal));
        VariantClear(&r);
        r = Get(hostidFlag);
        EXPECT_EQ(flag, r.boolVal);
    };

    // Back to the defaults, so that the values seen after Load must come from the stream.
    ASSERT_EQ(S_OK, persist->InitNew());
    expect(3, "none", VARIANT_FALSE);
    rewind();
    ASSERT_EQ(S_OK, persist->Load(stream));
    expect(41, "hello", VARIANT_TRUE);

    // Cut into the last property: those before it load, it keeps its default.
    ULARGE_INTEGER cut;
    // Flag is exchanged last, so losing one byte damages it alone. It was True before this load,
    // so reading False shows it was set to its default and not just left as it was.
    cut.QuadPart = st.cbSize.QuadPart - 1;
    ASSERT_EQ(S_OK, stream->SetSize(cut));
    rewind();
    EXPECT_EQ(STG_E_READFAULT, persist->Load(stream));
    expect(41, "hello", VARIANT_FALSE);

    // Not our layout at all: every property keeps its default.
    rewind();
    // Overwrites the first four bytes, so the load fails before any property is read.
    ASSERT_EQ(S_OK, stream->Write("XXXX", 4, nullptr));
    rewind();
    EXPECT_EQ(STG_E_READFAULT, persist->Load(stream));
    expect(3, "none", VARIANT_FALSE);
    EXPECT_EQ(E_POINTER, persist->Load(nullptr));

    stream->Release();
    persist->Release();
}
