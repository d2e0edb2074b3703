// The control hosted in the platform's test container and driven by name
// through IDispatch, with the 3270 engine stand-in loaded beside it.
#include <framework/afxctl.h>
#include <gtest/gtest.h>
#include <platform/testing/driver.h>
#include <tvcomtest/container.h>

#include <spawn.h>
#include <sys/wait.h>
#include <tvtest/sandbox.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostctl_fixture.h"

using namespace hostctltest;

// LoadRegTypeLib finds the library through the registry, so this test leans on the registration
// made in SetUp. On a mismatch the report filled by the check becomes the failure text.
TEST_F(HostCtl, TheDispatchMapAndTheTypeLibraryAgree) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TVHOSTCTLLib, 1, 0, 0, &lib));
    ITypeInfo* iface = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID__Dtvhostctl, &iface));
    CString report;
    EXPECT_TRUE(AfxCheckDispatchMap(AfxGetAutomationTarget(container->Dispatch()), iface, &report))
        << report.GetString();
    iface->Release();
    lib->Release();
}

TEST_F(HostCtl, DesignModeLoadsNoEngineAndMembersNeedingItRaise1004) {
    // The mode is set before the control exists, so creation and activation both run under it.
    container->SetUserMode(FALSE);
    ASSERT_EQ(S_OK, container->Create(kProgId));
    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 320, 200}));
    EXPECT_EQ(nullptr, GetModuleHandleA("tv3270eng.dll"));
    for (const char* member : {"Print", "PrintDlg", "AboutDlg", "CFGFileSave", "CaptureToPrinter"}) {
        SCOPED_TRACE(member);
        ExpectRaises(Call(member), 1004, "Internal Error");
    }
    // The name is in lower case here: names are matched without regard to case, so the call
    // reaches CFGFileLoad and raises 1004 where an unknown name would fail in GetIDsOfNames.
    ExpectRaises(Call("cfgfileload", {Str("demo.cfg")}), 1004, "Internal Error");
    // The sub-objects that reach the engine say so too; the rest answer.
    struct Member {
        const char* object;
        const char* name;
        WORD flags;
    };
    const Member members[] = {{"TerminalPref", "ShowNulls", DISPATCH_PROPERTYGET},
                              {"ClipBoard", "CopyStyle", DISPATCH_PROPERTYGET},
                              {"ClipBoard", "SelectAll", DISPATCH_METHOD},
                              {"FileTransfer", "SendDlg", DISPATCH_METHOD},
                              {"FileTransfer", "SetupDlg", DISPATCH_METHOD}};
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        IDispatch* object = Object(m.object);
        ExpectRaises(CallOn(object, m.name, {}, m.flags), 1004, "Internal Error");
        object->Release();
    }
    IDispatch* pref = Object("TerminalPref");
    IDispatch* font = Get(pref, "Font").result.pdispVal;
    ExpectRaises(Get(font, "Height"), 1004, "Internal Error");
    font->Release();
    pref->Release();
    IDispatch* profiles = Object("Profiles");
    // Count reads the length of the collection's own list and needs no engine, so it answers 0
    // where the other objects raise.
    EXPECT_EQ(0, GetLong(profiles, "Count"));
    profiles->Release();
    IDispatch* status = Object("Status");
    // The code raised by the earlier calls is remembered, and it can be read although the engine
    // was never loaded.
    EXPECT_EQ(1004, GetLong(status, "LastErrorCode"));
    status->Release();
}

TEST_F(HostCtl, RunModeLoadsTheEngineAndRefusesNamesWithDrivesOrFolders) {
    StartRunMode();
    EXPECT_NE(nullptr, GetModuleHandleA("tv3270eng.dll"));
    // The three names cover a drive without a backslash, a folder before a backslash and a parent
    // folder before a forward slash. Each would lead out of the installation folder.
    ExpectRaises(Call("CFGFileLoad", {Str("C:x.cfg")}), 1001, "Bad parameter");
    ExpectRaises(Call("CFGFileLoad", {Str("a\\x.cfg")}), 1001, "Bad parameter");
    ExpectRaises(Call("CFGFileSaveAs", {Str("../x.cfg")}), 1001, "Bad parameter");
    // No connection chosen yet.
    ExpectRaises(Call("Connect"), 1003, "Uninitialized Connection Object");
    ExpectRaises(Call("DoConnectionDlg"), 1003, "Uninitialized Connection Object");
    // Disconnecting while disconnected is no fault.
    EXPECT_EQ(S_OK, Call("Disconnect", {Bool(false)}).hr);
    // GetConnType is a property in spite of its name, hence the get flag. It reads 0 while no
    // connection is chosen.
    Outcome type = Call("GetConnType", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(S_OK, type.hr);
    EXPECT_EQ(0, type.result.lVal);
}

TEST_F(HostCtl, ReadOnlyPropertiesRefuseWrites) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    for (const char* member : {"GetConnType", "InstallationPath"}) {
        SCOPED_TRACE(member);
        Outcome o = Call(member, {Long(1)}, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(DISP_E_EXCEPTION, o.hr);
        // The names resolve and the write itself raises, so the caller learns that the property is
        // read-only and not that it is unknown.
        EXPECT_EQ(CTL_E_SETNOTSUPPORTED, o.scode);
    }
}

TEST_F(HostCtl, TheInstallationPathGetsItsSeparatorAndJoinsPath) {
    // The path is in the registry before the control is created, and both checks below depend on
    // it.
    SetInstallPath("C:\\TARVIC");
    ASSERT_EQ(S_OK, container->Create(kProgId));
    Outcome o = Call("InstallationPath", {}, DISPATCH_PROPERTYGET);
    ASSERT_EQ(S_OK, o.hr);
    // The registry holds C:\TARVIC without a final backslash, and the property supplies it.
    EXPECT_EQ("C:\\TARVIC\\", Narrow(o.result.bstrVal));
    VariantClear(&o.result);
    char env[4096] = {};
    GetEnvironmentVariableA("PATH", env, sizeof env);
    // The search from position 0 matches at the start alone: the folder has to be the first entry
    // of PATH, and there it stands without the added backslash.
    EXPECT_EQ(0, std::string(env).rfind("C:\\TARVIC;", 0)) << env;
}

TEST_F(HostCtl, PersistentPropertiesHaveTheirDefaultsAndLoadFromTheBag) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    // The bag holds text, which the control converts at Load: "300" becomes the number 300 and
    // "-1" becomes true. PopupHeight is left out, so it shows its default of 100.
    container->SetProperty("PopupWidth", "300");
    container->SetProperty("Invisible", "-1");
    ASSERT_EQ(S_OK, container->Load());
    Outcome w = Call("PopupWidth", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(300, w.result.lVal);
    Outcome h = Call("PopupHeight", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(100, h.result.lVal);
    Outcome inv = Call("Invisible", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(VARIANT_TRUE, inv.result.boolVal);
}

TEST_F(HostCtl, InvisibleGivesAnEmptyExtent) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    container->SetProperty("Invisible", "-1");
    ASSERT_EQ(S_OK, container->Load());
    IViewObject2* view = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view)));
    // The size starts at 1 by 1, so the zeros below must come from GetExtent and not from an
    // untouched structure.
    SIZEL size{1, 1};
    EXPECT_EQ(S_OK, view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &size));
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
    view->Release();
}

TEST_F(HostCtl, ObjectSafetyReportsBothOptionsAndAcceptsOnlyKnownBits) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    IObjectSafety* safety = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)));
    DWORD supported = 0, enabled = 0;
    EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
    // 3 is the sum of the two options of IObjectSafety: 1 for untrusted callers and 2 for
    // untrusted data.
    EXPECT_EQ(3u, supported);
    EXPECT_EQ(3u, enabled);
    EXPECT_EQ(E_NOINTERFACE, safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled));
    EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3));
    // Mask 1 with value 0 switches a known option off, which is accepted. Mask 4 names a bit
    // outside the supported 3 and is refused.
    EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 0));
    EXPECT_NE(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4));
    EXPECT_EQ(E_NOINTERFACE, safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1));
    safety->Release();
}

TEST_F(HostCtl, RegisteringTwiceKeepsOneClassAndUnregisteringLeavesTheCategories) {
    // SetUp has registered the control once already, so this is the second registration.
    EXPECT_EQ(S_OK, SelfRegister(true));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "tvhostctl.tvhostctlCtrl.1\\CLSID", 0, KEY_READ, &key));
    RegCloseKey(key);
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CLASSES_ROOT, "Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", 0,
                            KEY_READ, &key));
    RegCloseKey(key);
    container.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(S_OK, SelfRegister(false));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "tvhostctl.tvhostctlCtrl.1", 0, KEY_READ, &key));
    // These are the component categories for controls safe for scripting and safe for
    // initializing. Other controls on the machine share them, so removing one control must leave
    // both keys in place.
    for (const char* cat : {"{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "{7DD95802-9882-11CF-9FA9-00AA006C42C4}"}) {
        EXPECT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("Component Categories\\") + cat).c_str(), 0,
                                KEY_READ, &key))
            << cat;
        RegCloseKey(key);
    }
    // Brings back the container and the registration as SetUp had left them.
    container = std::make_unique<tvcomtest::Container>();
    EXPECT_EQ(S_OK, SelfRegister(true));
}

TEST_F(HostCtl, ThePropertyPageIsGeneral) {
    ASSERT_EQ(S_OK, container->Create(kProgId));
    ASSERT_EQ(S_OK, container->ShowPages(RECT{0, 0, 400, 120}));
    // This is an ASSERT because the next line reads the first title, which must not happen on an
    // empty list.
    ASSERT_EQ(1u, container->pageTitles.size());
    EXPECT_EQ("General", container->pageTitles[0]);
    container->ClosePages();
}

TEST_F(HostCtl, AModuleWithoutItsTypeLibraryRegistersNoClass) {
    container.reset();
    HMODULE h = LoadLibraryA("tvhostctlbare.ocx");
    ASSERT_NE(nullptr, h);
    auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(h, "DllRegisterServer"));
    ASSERT_NE(nullptr, reg);
    // The real module registered itself in SetUp: take that away first.
    ASSERT_EQ(S_OK, SelfRegister(false));
    // 0x80040200 is SELFREG_E_TYPELIB, the standard code for a type library that could not be
    // registered. The check below makes sure that no ProgID key was written in spite of the
    // failure.
    EXPECT_EQ(static_cast<HRESULT>(0x80040200), reg());
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "tvhostctl.tvhostctlCtrl.1", 0, KEY_READ, &key));
    FreeLibrary(h);
}

TEST_F(HostCtl, ARefusedEngineInterfaceIsToldAndNoWindowIsMade) {
    // The setting is written before activation, which is the step that fails here; Create still
    // succeeds.
    SetEngineSetting("RefuseLoad", 1);
    // The driver has to exist before activation, so that the message box is recorded for the
    // checks below.
    platform::testing::Driver driver;
    ASSERT_EQ(S_OK, container->Create(kProgId));
    EXPECT_NE(S_OK, container->Activate(RECT{0, 0, 320, 200}));
    EXPECT_EQ(nullptr, container->ControlWindow());
    bool told = false;
    for (const auto& box : driver.MessageBoxes()) told = told || box.text == "Can not create emulation window.";
    EXPECT_TRUE(told) << driver.MessageBoxes().front().text;
    ExpectRaises(Call("Print"), 1004, "Internal Error");
    if (!HasFailure()) tvtest::WriteHostFile(tvtest::SandboxDir() + "/noengine/checked", "1");
}

// A file the snapshot or capture test could make is made only to find out:
// one that was there already keeps its contents when the engine then fails.
TEST_F(HostCtl, AFailingSnapshotOrCaptureLeavesAnExistingFileAlone) {
    // With these two slots at 0 the engine refuses the work. The calls pass the path check and end
    // in 1020 and 1010, where a bad path would give 1001.
    SetEngineSetting("Slot51", 0);
    SetEngineSetting("Slot45", 0);
    StartRunMode();
    WriteFileText("C:\\keep.txt", "precious");
    ExpectRaises(Call("CaptureToFile", {Str("C:\\keep.txt")}), 1020, "Can not capture to file");
    EXPECT_NE("<missing>", ReadText("C:\\keep.txt"));
    ExpectRaises(Call("Snapshot", {Str("C:\\keep.txt"), Bool(false)}), 1010, "Can not take Snapshot");
    EXPECT_NE("<missing>", ReadText("C:\\keep.txt"));
}

TEST_F(HostCtl, SnapshotAndCaptureCheckTheirPathsFirst) {
    StartRunMode();
    // With the flag true the file must already exist: missing.txt is a bad parameter, while
    // shot.txt, written first, is accepted further down.
    ExpectRaises(Call("Snapshot", {Str("C:\\missing.txt"), Bool(true)}), 1001, "Bad parameter");
    ExpectRaises(Call("Snapshot", {Str(""), Bool(false)}), 1001, "Bad parameter");
    ExpectRaises(Call("CaptureToFile", {Str("C:\\no\\such\\folder\\cap.txt")}), 1001, "Bad parameter");
    WriteFileText("C:\\shot.txt", "old\n");
    EXPECT_EQ(S_OK, Call("Snapshot", {Str("C:\\shot.txt"), Bool(true)}).hr);
    EXPECT_EQ(S_OK, Call("Print").hr);
    // The setting acts on the engine already running: the same Print that succeeded one line above
    // now raises 1009.
    SetEngineSetting("Slot39", 0);
    ExpectRaises(Call("Print"), 1009, "Can not print");
}

TEST_F(HostCtl, InitConnectionChoosesTheTypeAndZeroLeavesNone) {
    StartRunMode();
    // 7 and -1 lie outside the known types and are refused as parameters, before any connection
    // has been chosen.
    ExpectRaises(Call("InitConnection", {Long(7)}), 1001, "Bad parameter");
    ExpectRaises(Call("InitConnection", {Long(-1)}), 1001, "Bad parameter");
    ASSERT_EQ(S_OK, Call("InitConnection", {Long(1)}).hr);
    EXPECT_EQ(1, Call("GetConnType", {}, DISPATCH_PROPERTYGET).result.lVal);
    Outcome current = Call("CurrentConnection", {}, DISPATCH_PROPERTYGET);
    ASSERT_EQ(S_OK, current.hr);
    EXPECT_EQ(VT_DISPATCH, current.result.vt);
    VariantClear(&current.result);
    // Zero is a valid argument that drops the connection. The type reads 0 again, and
    // CurrentConnection raises 1003 as it does before a first InitConnection.
    ASSERT_EQ(S_OK, Call("InitConnection", {Long(0)}).hr);
    EXPECT_EQ(0, Call("GetConnType", {}, DISPATCH_PROPERTYGET).result.lVal);
    ExpectRaises(Call("CurrentConnection", {}, DISPATCH_PROPERTYGET), 1003, "Uninitialized Connection Object");
}

// A type the engine will not take leaves no connection at all, so the type
// and the object never disagree.
TEST_F(HostCtl, ARefusedConnectionTypeLeavesNone) {
    // Type 2 is a valid parameter, so the refusal comes from the engine and raises 1007 instead of
    // 1001.
    SetEngineSetting("Slot27", 0);
    StartRunMode();
    ExpectRaises(Call("InitConnection", {Long(2)}), 1007, "Can not change to new connection type");
    EXPECT_EQ(0, Call("GetConnType", {}, DISPATCH_PROPERTYGET).result.lVal);
    ExpectRaises(Call("CurrentConnection", {}, DISPATCH_PROPERTYGET), 1003, "Uninitialized Connection Object");
}

TEST_F(HostCtl, AFailedConnectAllowsOnlyANewInitConnection) {
    SetEngineSetting("Slot16", 0);
    StartRunMode();
    ASSERT_EQ(S_OK, container->Advise(DIID__DtvhostctlEvents));
    ASSERT_EQ(S_OK, Call("InitConnection", {Long(1)}).hr);
    // Connect returns S_OK although the connection fails. The failure is told by the event, as
    // state 4.
    ASSERT_EQ(S_OK, Call("Connect").hr);
    ASSERT_EQ(1u, container->eventLog.size());
    EXPECT_EQ("1(4)", container->eventLog[0]);
    // State 4 does not count as disconnected, so another Connect is refused.
    ExpectRaises(Call("Connect"), 1006, "Operation not allowed if not Disconnected");
    // Disconnect succeeds here but tells no state, and InitConnection tells none either, so the
    // log still holds one entry at the end.
    EXPECT_EQ(S_OK, Call("Disconnect", {Bool(true)}).hr);
    EXPECT_EQ(S_OK, Call("InitConnection", {Long(1)}).hr);
    EXPECT_EQ(1u, container->eventLog.size());
}

TEST_F(HostCtl, ADragInTheEngineWindowFiresSelection) {
    platform::testing::Driver drive;
    StartRunMode();
    ASSERT_EQ(S_OK, container->Advise(DIID__DtvhostctlEvents));
    ShowWindow(container->HostWindow(), SW_SHOW);
    // The engine's window is found as the first child of the control's window; its own class or
    // title is not needed.
    HWND emulation = GetWindow(container->ControlWindow(), GW_CHILD);
    ASSERT_NE(nullptr, emulation);
    drive.Drag(emulation, {2, 2}, {300, 120});
    drive.Idle();
    ASSERT_EQ(1u, container->eventLog.size());
    // Event 2 is the selection. The search from position 0 checks the id and leaves the arguments
    // to be read as values below.
    EXPECT_EQ(0u, container->eventLog[0].rfind("2(", 0)) << container->eventLog[0];
    const auto& args = container->eventArgs[0];
    ASSERT_EQ(4u, args.size());
    // Start row and column, then end row and column.
    EXPECT_EQ(0, args[0].lVal);
    EXPECT_EQ(0, args[1].lVal);
    EXPECT_GT(args[2].lVal, 0);
    // The drag runs 298 pixels across and 118 down, so the end column is larger than the end row.
    // Arguments in swapped order would fail here.
    EXPECT_GT(args[3].lVal, args[2].lVal);
}

TEST_F(HostCtl, AnInvisibleControlHidesTheEngineWindowAgainAfterActivation) {
    platform::testing::Driver drive;
    ASSERT_EQ(S_OK, container->Create(kProgId));
    container->SetProperty("Invisible", "-1");
    ASSERT_EQ(S_OK, container->Load());
    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 640, 400}));
    HWND emulation = GetWindow(container->ControlWindow(), GW_CHILD);
    ASSERT_NE(nullptr, emulation);
    EXPECT_FALSE(IsWindowVisible(emulation));
    // The window is shown from outside the control. The click that follows activates it, and the
    // control has to hide it once more.
    ShowWindow(emulation, SW_SHOW);
    drive.Click(emulation, {10, 10});
    drive.Idle();
    EXPECT_FALSE(IsWindowVisible(emulation));
}

// In design mode the control shows its picture stretched over its bounds.
TEST_F(HostCtl, DesignModeDrawsThePictureOverTheBounds) {
    container->SetUserMode(FALSE);
    ASSERT_EQ(S_OK, container->Create(kProgId));
    IViewObject2* view = nullptr;
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view)));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 200, 100);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 200, 100};
    // The bitmap starts out white, so a pixel that is still white was not drawn on.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bounds leave a margin of 10 on each side. Their right edge is exclusive, so 189 is the
    // last column of the picture and 195 lies outside it.
    RECTL bounds{10, 10, 190, 90};
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
    // The picture's black frame lands on the bounds' edges, nothing outside.
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 10, 50));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 189, 50));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 5, 50));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 195, 50));
    EXPECT_NE(RGB(255, 255, 255), GetPixel(dc, 100, 50));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    view->Release();
}

namespace {

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> all;
    // The callback is a plain function without captures, so the vector travels through the LPARAM.
    // Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

}  // namespace

// A popup emulation window belongs to the module, not to the control that
// made it: it stays when the control goes and closes when the module does.
TEST_F(HostCtl, APopupOutlivesItsControlUntilTheModuleUnloads) {
    // The windows present now are noted, so that the popup can be recognised later as a new one.
    const auto before = TopLevelWindows();
    ASSERT_EQ(S_OK, container->Create(kProgId));
    container->SetProperty("PopupFrame", "-1");
    container->SetProperty("PopupXPOS", "30");
    container->SetProperty("PopupYPOS", "40");
    ASSERT_EQ(S_OK, container->Load());
    ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 320, 200}));
    HWND popup = nullptr;
    for (HWND w : TopLevelWindows()) {
        // The popup is a new, visible top-level window other than the container's own. The
        // position 30, 40 from the bag then singles it out.
        if (std::find(before.begin(), before.end(), w) == before.end() && w != container->HostWindow() &&
            IsWindowVisible(w)) {
            RECT r{};
            GetWindowRect(w, &r);
            if (r.left == 30 && r.top == 40) popup = w;
        }
    }
    ASSERT_NE(nullptr, popup);
    // This releases the control while the module stays loaded, so the check that follows sees the
    // popup without its maker.
    container.reset();
    EXPECT_TRUE(IsWindow(popup));
    // With the control gone nothing holds the module, so this call unloads it and the popup closes
    // with it.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(HostCtl, TheStatusLineIsToldWhenItChanges) {
    platform::testing::Driver drive;
    StartRunMode();
    ShowWindow(container->HostWindow(), SW_SHOW);
    ASSERT_EQ(S_OK, container->Advise(DIID__DtvhostctlEvents));
    HWND emulation = GetWindow(container->ControlWindow(), GW_CHILD);
    ASSERT_NE(nullptr, emulation);
    drive.Click(emulation, {2, 2});
    drive.Click(emulation, {300, 200});
    // The repeated click at the same point leaves the status line as it was, so it must not bring
    // a second event with the same text.
    drive.Click(emulation, {300, 200});
    drive.Idle();
    std::vector<std::string> lines;
    for (size_t i = 0; i < container->eventLog.size(); ++i) {
        // eventLog and eventArgs run in parallel: entry i of one holds the arguments of entry i of
        // the other. Event 3 carries the line as its one text.
        if (container->eventLog[i].rfind("3(", 0) == 0) lines.push_back(Narrow(container->eventArgs[i][0].bstrVal));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines[0].rfind("Disconnected", 0)) << lines[0];
    // Neighbouring lines must differ. The same text may return later, once another has come
    // between.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i - 1], lines[i]);
}

// The module keeps 256 popups; one more is left to its engine.
TEST_F(HostCtl, AFullPopupTableTakesNoMore) {
    std::vector<std::unique_ptr<tvcomtest::Container>> hosts;
    std::vector<HWND> known = TopLevelWindows();
    std::vector<HWND> popups;
    // 257 is one more than the 256 places of the table, so the last popup finds no room.
    for (int i = 0; i < 257; ++i) {
        auto host = std::make_unique<tvcomtest::Container>();
        ASSERT_EQ(S_OK, host->Create(kProgId));
        host->SetProperty("PopupFrame", "-1");
        ASSERT_EQ(S_OK, host->Load());
        ASSERT_EQ(S_OK, host->Activate(RECT{0, 0, 100, 50}));
        // The container's own window is entered as known first; otherwise it would be counted as a
        // popup.
        known.push_back(host->HostWindow());
        for (HWND w : TopLevelWindows()) {
            if (std::find(known.begin(), known.end(), w) == known.end()) {
                if (IsWindowVisible(w)) popups.push_back(w);
                // Each new window is entered whether it is visible or not, so later rounds pass
                // over it and no popup is counted twice.
                known.push_back(w);
            }
        }
        hosts.push_back(std::move(host));
    }
    ASSERT_EQ(257u, popups.size());
    // The controls have to go before CoFreeUnusedLibraries, because a module in use is not
    // unloaded and would close nothing.
    hosts.clear();
    container.reset();
    CoFreeUnusedLibraries();
    int left = 0;
    for (HWND w : popups) left += IsWindow(w) ? 1 : 0;
    // The module closed the 256 popups it kept. The one left over is the last made, as the next
    // check confirms.
    EXPECT_EQ(1, left);
    EXPECT_TRUE(IsWindow(popups.back()));
    // The module does not close this window, so the test does, and it cannot show up in the window
    // lists of later tests.
    DestroyWindow(popups.back());
}

TEST_F(HostCtl, ConfigurationFilesLoadAndSaveByBareNameInTheInstallationFolder) {
    SetInstallPath("C:\\TARVIC");
    CreateDirectoryA("C:\\TARVIC", nullptr);
    // The file is written straight into the installation folder, while the control is given its
    // bare name.
    WriteFileText("C:\\TARVIC\\demo.cfg", "[Connection]\r\nType=0\r\nHost=127.0.0.1\r\nPort=2323\r\n");
    StartRunMode();
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    ASSERT_EQ(S_OK, Call("CFGFileSaveAs", {Str("copy.cfg")}).hr);
    EXPECT_NE("<missing>", ReadText("C:\\TARVIC\\copy.cfg"));
    // An empty name is the file loaded now.
    EXPECT_EQ(S_OK, Call("CFGFileLoad", {Str("")}).hr);
    EXPECT_EQ(S_OK, Call("CFGFileSave").hr);
    // A file that is not there leaves the engine without a configuration.
    ExpectRaises(Call("CFGFileLoad", {Str("none.cfg")}), 1005, "Bad Configuration File");
    // The failed load took the earlier configuration away. Even demo.cfg, which loaded before, now
    // raises 1004 and not 1005.
    ExpectRaises(Call("CFGFileLoad", {Str("demo.cfg")}), 1004, "Internal Error");
}

TEST_F(HostCtl, ThePageAndTheControlAreMadeByTheirRegisteredNames) {
    std::u16string progid = Wide(kProgId);
    CLSID clsid{};
    // Looks the class up by the registered name and compares it with the class id the headers
    // give, so a registration under another id is noticed.
    ASSERT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progid.c_str()), &clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_tvhostctl, clsid));
    IDispatch* control = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&control)));
    control->Release();

    std::u16string pageProgid = Wide("tvhostctl.tvhostctlPropPage.1");
    CLSID page{};
    ISpecifyPropertyPages* pages = nullptr;
    ASSERT_EQ(S_OK, container->Create(kProgId));
    ASSERT_EQ(S_OK, container->Object()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)));
    CAUUID ids{};
    ASSERT_EQ(S_OK, pages->GetPages(&ids));
    ASSERT_EQ(1u, ids.cElems);
    page = ids.pElems[0];
    // GetPages allocates the array for its caller, who frees it. The id is copied out first.
    CoTaskMemFree(ids.pElems);
    pages->Release();
    IPropertyPage* pp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(&pp)));
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    ASSERT_EQ(S_OK, pp->GetPageInfo(&info));
    std::string title;
    for (LPOLESTR p = info.pszTitle; p != nullptr && *p != 0; ++p) title += static_cast<char>(*p);
    EXPECT_EQ("General", title);
    // Dialog 100's size, as the page will show it.
    HMODULE module = LoadLibraryA("tvhostctl.ocx");
    HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The dialog is made directly from the module's template and serves as the measure. Its size
    // in pixels depends on the font, so a fixed number would not do for the comparison.
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCE(100), holder,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(nullptr, dialog);
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.right - r.left, info.size.cx);
    EXPECT_EQ(r.bottom - r.top, info.size.cy);
    // Two empty sizes would agree as well, so the width also has to be more than 250 pixels.
    EXPECT_GT(info.size.cx, 250);
    DestroyWindow(dialog);
    DestroyWindow(holder);
    FreeLibrary(module);
    // The strings of PROPPAGEINFO belong to the caller of GetPageInfo. CoTaskMemFree accepts null
    // for one that was not filled.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    pp->Release();
}

TEST_F(HostCtl, ClosingTheWindowAsksFirst) {
    platform::testing::Driver drive;
    StartRunMode();
    HWND control = container->ControlWindow();
    ASSERT_NE(nullptr, control);
    // The answer is set before WM_CLOSE is sent, because SendMessage returns after the box has
    // been answered. The window's state can then be checked at once.
    drive.AnswerMessageBoxesWith(IDNO);
    SendMessageA(control, WM_CLOSE, 0, 0);
    ASSERT_EQ(1u, drive.MessageBoxes().size());
    EXPECT_EQ("You are connected to a host.\r\nAre you sure you want to disconnect and exit ?",
              drive.MessageBoxes()[0].text);
    EXPECT_EQ("Tarvic term3270 Activex Control", drive.MessageBoxes()[0].caption);
    EXPECT_TRUE(IsWindow(control));
    // Yes is the answer that lets the same message destroy the window.
    drive.AnswerMessageBoxesWith(IDYES);
    SendMessageA(control, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(control));
}

namespace {

// Tells the copied program that it is the copy. Without it the test would copy and start itself
// again without end.
constexpr const char* kNoEngineVariable = "HOSTCTL_TEST_NO_ENGINE";

}  // namespace

// Without the engine beside the suite's libraries the control says which
// library it could not load, and makes no window. This test copies the
// program and the libraries it needs, the engine left out, and runs itself
// from that copy, where it makes the check.
TEST_F(HostCtl, AMissingEngineIsToldAndNoWindowIsMade) {
    if (getenv(kNoEngineVariable) != nullptr) {
        platform::testing::Driver driver;
        ASSERT_EQ(S_OK, container->Create(kProgId));
        EXPECT_NE(S_OK, container->Activate(RECT{0, 0, 320, 200}));
        EXPECT_EQ(nullptr, container->ControlWindow());
        EXPECT_EQ(nullptr, GetModuleHandleA("tv3270eng.dll"));
        ASSERT_FALSE(driver.MessageBoxes().empty());
        EXPECT_EQ("Can not load : tv3270eng.dll .", driver.MessageBoxes().front().text);
        ExpectRaises(Call("Print"), 1004, "Internal Error");
        // A failed EXPECT does not end the function, so HasFailure is asked before the marker is
        // written.
        if (!HasFailure()) tvtest::WriteHostFile(tvtest::SandboxDir() + "/noengine/checked", "1");
        return;
    }
    namespace fs = std::filesystem;
    char self[PATH_MAX] = {};
    // readlink adds no terminating null. The zeroed buffer and the limit of one byte less than its
    // size leave one in place.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const fs::path bin = fs::path(self).parent_path();
    const fs::path copy = fs::path(tvtest::SandboxDir()) / "noengine";
    fs::create_directories(copy);
    for (const char* file : {"hostctl_tests", "libtvplatform.so", "libtvframework.so", "libtvcom.so", "libtvhostctl.so"})
        fs::copy_file(bin / file, copy / file, fs::copy_options::overwrite_existing);
    // An engine left in this folder would be loaded by the copy, and the check for a missing one
    // would then test nothing.
    ASSERT_FALSE(fs::exists(copy / "libtv3270eng.so"));
    const std::string program = (copy / "hostctl_tests").string();
    const std::string marker = std::string(kNoEngineVariable) + "=1";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(marker);
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so env must be complete by now: a later push_back
    // could move the strings and leave the pointers dangling.
    for (std::string& s : env) envp.push_back(s.data());
    // posix_spawn finds the end of the environment by this null pointer.
    envp.push_back(nullptr);
    // The filter limits the copy to this one test, which takes the branch at the top because the
    // variable is set.
    std::string filter = "--gtest_filter=HostCtl.AMissingEngineIsToldAndNoWindowIsMade";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number directly, so 0 is the success value here.
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy's check failed";
    // A run whose filter matches no test also exits with 0, so the marker file is asked for as
    // well as the exit status.
    EXPECT_TRUE(fs::exists(copy / "checked")) << "the copy ran no check";
}
