// The control's sub-objects: connection objects and what they store in the
// engine's connection record, the terminal preferences, the collections
// and their enumerator, the status, clipboard and file-transfer objects.
#include <cstring>

#include "hostctl.h"
#include "hostctl_fixture.h"

using namespace hostctltest;

namespace {

// Fixture for tests that drive the control through its automation interface and compare the
// results with the engine's data block. SetUp puts the installation files and the engine's
// registry setting in place first and starts run mode last. The tests then act through the helpers
// here, and references they fetch have to be released by the test.
class Objects : public HostCtl {
protected:
    void SetUp() override {
        HostCtl::SetUp();
        // The installation path and the engine's log are read when the
        // control and its engine are made.
        UseDemoConfiguration();
        // GetTempPathA ends its path with a backslash, so the file name can be appended directly.
        GetTempPathA(sizeof log, log);
        std::strcat(log, "hostctl-engine.log");
        // A log left by an earlier run would let the text search in the clipboard test succeed on
        // old lines.
        DeleteFileA(log);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\Standins\\tv3270eng", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        // The size of a REG_SZ value counts the terminating null, hence the + 1.
        RegSetValueExA(key, "LogFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(log),
                       static_cast<DWORD>(std::strlen(log) + 1));
        RegCloseKey(key);
        StartRunMode();
    }
    void TearDown() override {
        // The log is deleted last, since Windows refuses to delete a file that is still held open
        // without delete sharing.
        HostCtl::TearDown();
        DeleteFileA(log);
    }
    // The cast is unchecked: it relies on the container's dispatch pointer belonging to this
    // control and on the control living in the test's own process.
    CTN32AtxCtrl* Control() { return static_cast<CTN32AtxCtrl*>(AfxGetAutomationTarget(container->Dispatch())); }
    // A reference to the live block, not a snapshot. Tests use it both to see what a property
    // wrote and to plant values the control then finds.
    hosteng::DataBlock3270& Block() { return *Control()->DataBlock(); }
    // The current connection of `type`, freshly loaded from the record.
    IDispatch* Connection(LONG type) {
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The caller releases the object returned.
        EXPECT_EQ(S_OK, Call("InitConnection", {Long(type)}).hr);
        return Object("CurrentConnection");
    }
    // Properties to the record, as before a connection dialog.
    void Store() { ASSERT_EQ(S_OK, Call("DoConnectionDlg").hr); }
    char log[MAX_PATH] = {};
    // Writes a configuration with two profiles. Type counts from 0 in the file but from 1 in the
    // automation interface, so HOSTB with Type=1 reads back as ConnType 2. If the directory exists
    // already, CreateDirectoryA merely fails and the file is written all the same.
    void UseDemoConfiguration() {
        SetInstallPath("C:\\TARVIC");
        CreateDirectoryA("C:\\TARVIC", nullptr);
        WriteFileText("C:\\TARVIC\\demo.cfg",
                      "; WWW_VERSION(1)\r\n[Connection]\r\nType=0\r\nHost=127.0.0.1\r\n"
                      "[Profiles]\r\nCount=2\r\nProfile1=HOSTA\r\nProfile2=HOSTB\r\n"
                      "[Profile HOSTA]\r\nType=0\r\nHost=127.0.0.1\r\nPort=2323\r\nTN3270E=1\r\nDeviceName=LUA\r\n"
                      "[Profile HOSTB]\r\nType=1\r\n");
    }
};

// The count must not be negative: the cast to size_t would turn it into a huge length.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

// Every sub-object answers what its interface in the type library says.
TEST_F(Objects, EachObjectAgreesWithItsInterface) {
    ITypeLib* lib = nullptr;
    // Loads version 1.0 through the registry, so the type library must be registered before this
    // test runs.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TVHOSTCTLLib, 1, 0, 0, &lib));
    // Takes over the caller's reference and releases it once checked. A failed ASSERT leaves only
    // the lambda, so the objects after it are still examined.
    auto check = [&](IDispatch* object, REFIID iid, const char* what) {
        ASSERT_NE(nullptr, object) << what;
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(iid, &info)) << what;
        CString report;
        EXPECT_TRUE(AfxCheckDispatchMap(AfxGetAutomationTarget(object), info, &report)) << what << "\n"
                                                                                          << report.GetString();
        info->Release();
        object->Release();
    };
    // The order follows the connection type numbers: type t is checked against entry t - 1, so
    // type 5 meets DIID_IType8022.
    const IID* types[] = {&DIID_ITypeTN3270, &DIID_ITypeNW4SAA, &DIID_ITypeCoaxCUT,
                          &DIID_ITypeCoaxDFT, &DIID_IType8022, &DIID_ITypeNTServer};
    for (LONG t = 1; t <= 6; ++t) check(Connection(t), *types[t - 1], "connection");
    IDispatch* pref = Object("TerminalPref");
    check(Get(pref, "Font").result.pdispVal, DIID_ITNFont, "TNFont");
    IDispatch* colors = Get(pref, "ColorNames").result.pdispVal;
    // A colour has to be fetched before the collection itself is checked, because check releases
    // what it is given. For the same reason pref is checked only after its font, colours, hot spot
    // and button pad.
    check(CallOn(colors, "Item", {Long(0)}).result.pdispVal, DIID_ITNColor, "TNColor");
    check(colors, DIID_ITNColors, "TNColors");
    check(Get(pref, "HotSpot").result.pdispVal, DIID_IHotSpot, "HotSpot");
    check(Get(pref, "ButtonPad").result.pdispVal, DIID_IButtonPad, "ButtonPad");
    check(pref, DIID_ITerminalPref, "TerminalPref");
    check(Object("Profiles"), DIID_IProfiles, "Profiles");
    check(Object("Status"), DIID_IStatus, "Status");
    check(Object("ClipBoard"), DIID_IClipBoard, "ClipBoard");
    check(Object("FileTransfer"), DIID_IFileTransfer, "FileTransfer");
    lib->Release();
}

// The setters' checks, one row per property and value: accepted (0) or
// refused with 1001.
TEST_F(Objects, ConnectionPropertiesCheckTheirValues) {
    struct Case {
        LONG type;
        const char* property;
        VARIANT value;
        SCODE raised;
    };
    // Most rows sit near a limit. Model takes 5 but refuses 1 and 6. HostMACAddress refuses 11
    // digits, 13 digits, and 12 characters ending in G, which is no hex digit. Limits can depend
    // on the type: LUNumber 6 is refused on type 4, while type 5 takes 0 and 254 but not 1.
    const Case cases[] = {
        {1, "Model", Long(1), 1001},
        {1, "Model", Long(6), 1001},
        {1, "Model", Long(5), 0},
        {1, "HLLAPIShortName", Str("1"), 1001},
        {1, "HLLAPIShortName", Str(""), 1001},
        {1, "HLLAPIShortName", Str("q"), 0},
        {4, "CoaxCardRamFrame", Long(0xC100), 1001},
        {4, "CoaxCardRamFrame", Long(0xE000), 1001},
        {4, "CoaxCardRamFrame", Long(0xDE00), 0},
        {3, "CoaxCardRamFrame", Long(0xBE00), 1001},
        {3, "CoaxCardIO", Long(720), 0},
        {4, "CoaxCardIO", Long(721), 1001},
        {4, "LUNumber", Long(6), 1001},
        {5, "SAPLocal", Long(6), 1001},
        {5, "SAPLocal", Long(156), 0},
        {5, "SAPRemote", Long(160), 1001},
        {5, "HostMACAddress", Str("0123456789A"), 1001},
        {5, "HostMACAddress", Str("0123456789ABC"), 1001},
        {5, "HostMACAddress", Str("0123456789AG"), 1001},
        {5, "LUNumber", Long(1), 1001},
        {5, "LUNumber", Long(0), 0},
        {5, "LUNumber", Long(254), 0},
        {5, "MAXDATASize", Long(1024), 1001},
        {5, "MAXDATASize", Long(2042), 0},
        {5, "LanAdapter", Long(2), 1001},
        {2, "LUDef", Long(2), 1001},
        {2, "LUDef", Long(3), 1001},
        {2, "LUDef", Long(1), 0},
        {2, "Transport", Long(2), 1001},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since every row fails at the same source line.
        SCOPED_TRACE(std::string(c.property) + " of type " + std::to_string(c.type));
        // Each row gets a newly initialised connection, so a value accepted in one row is not
        // carried into the next.
        IDispatch* conn = Connection(c.type);
        ASSERT_NE(nullptr, conn);
        Outcome o = Put(conn, c.property, c.value);
        if (c.raised == 0) {
            EXPECT_EQ(S_OK, o.hr);
        } else {
            ExpectRaises(o, c.raised, "Bad parameter");
        }
        conn->Release();
    }
    IDispatch* conn = Connection(1);
    // A lower-case letter is accepted and kept in upper case, which the table cannot show because
    // it looks only at the result code.
    ASSERT_EQ(S_OK, Put(conn, "HLLAPIShortName", Str("q")).hr);
    EXPECT_EQ("Q", GetText(conn, "HLLAPIShortName"));
    conn->Release();
}

// Setters change the connection object only; a store copies its values into the record. Text that
// is too long is cut, not refused, and raw offsets are used where the layout itself matters.
TEST_F(Objects, StoredPropertiesLandInTheRecord) {
    hosteng::ConnectionRecord& r = Block().connection;
    IDispatch* tn = Connection(1);
    ASSERT_EQ(S_OK, Put(tn, "TitleUseDefault", Bool(true)).hr);
    // The title is cut from 70 to 61 characters by the time it is read back from the object,
    // before any store.
    ASSERT_EQ(S_OK, Put(tn, "Title", Str(Repeat('t', 70))).hr);
    EXPECT_EQ(Repeat('t', 61), GetText(tn, "Title"));
    ASSERT_EQ(S_OK, Put(tn, "HostName", Str(Repeat('h', 100))).hr);
    // 40000 is above 32767, so passing it through a signed 16-bit value would show up as -25536.
    ASSERT_EQ(S_OK, Put(tn, "Port", Long(40000)).hr);
    ASSERT_EQ(S_OK, Put(tn, "Model", Long(4)).hr);
    // Nothing reaches the record before a store.
    EXPECT_NE(4, r.model);
    Store();
    EXPECT_EQ(Repeat('t', 61), std::string(r.title));
    EXPECT_EQ(Repeat('h', 79), std::string(r.hostName));
    EXPECT_EQ(40000, r.port);
    EXPECT_EQ(4, r.model);
    EXPECT_EQ(hosteng::kConnTN3270, r.connectionType);
    tn->Release();

    IDispatch* link = Connection(5);
    // The text comes back in upper case, while the record holds the same address as six bytes, two
    // digits to a byte.
    ASSERT_EQ(S_OK, Put(link, "HostMACAddress", Str("0a1b2c3d4e5f")).hr);
    EXPECT_EQ("0A1B2C3D4E5F", GetText(link, "HostMACAddress"));
    ASSERT_EQ(S_OK, Put(link, "ExchangeID", Long(0x05D12345)).hr);
    Store();
    const uint8_t mac[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    EXPECT_EQ(0, std::memcmp(mac, r.hostMacAddress, 6));
    // The number is stored high byte first. A plain copy of the LONG on a little-endian machine
    // would give 45 D1-style reversed order, that is 45 23 D1 05.
    const uint8_t id[] = {0x05, 0xD1, 0x23, 0x45};
    EXPECT_EQ(0, std::memcmp(id, reinterpret_cast<const uint8_t*>(&r) + 0x77A, 4));
    EXPECT_EQ(hosteng::kConn8022, r.connectionType);
    link->Release();

    // Values other than the expected 0 and 2 are planted, so the checks after the store cannot
    // pass on what was there before.
    r.gatewayZero = 7;
    r.gatewayMode = 9;
    IDispatch* gateway = Connection(2);
    Store();
    // Reading by byte offset ties the test to the record's binary layout, so moving a field breaks
    // it even if the names still compile.
    EXPECT_EQ(0, *reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(&r) + 0x444));
    EXPECT_EQ(2, reinterpret_cast<const uint8_t*>(&r)[0x576]);
    // The password can be set but not read: the getter raises an error instead of returning a
    // value.
    Outcome password = Get(gateway, "Password");
    EXPECT_EQ(DISP_E_EXCEPTION, password.hr);
    EXPECT_EQ(CTL_E_GETNOTSUPPORTED, password.scode);
    gateway->Release();

    // A record whose LU kind is neither dedicated nor pooled names neither.
    r.luKind = 2;
    // The name is filled in so that the two empty answers must come from the LU kind and not from
    // an empty name. Both fields are set before Connection(2), which loads the object from the
    // record.
    std::strcpy(r.luName, "LU7");
    gateway = Connection(2);
    EXPECT_EQ("", GetText(gateway, "LUName"));
    EXPECT_EQ("", GetText(gateway, "LUPoolName"));
    gateway->Release();

    IDispatch* server = Connection(6);
    // An empty name is valid here and is recorded as a flag of its own; storing a real name clears
    // that flag again.
    ASSERT_EQ(S_OK, Put(server, "LUName", Str("")).hr);
    Store();
    EXPECT_EQ(1, r.serverNoLuName);
    ASSERT_EQ(S_OK, Put(server, "LUName", Str("LUNAME12345")).hr);
    Store();
    EXPECT_EQ(0, r.serverNoLuName);
    server->Release();
    // A new object is loaded from the record, so this reads what was stored. Of the 11 characters
    // in LUNAME12345, 9 are left.
    server = Connection(6);
    EXPECT_EQ("LUNAME123", GetText(server, "LUName"));
    server->Release();
}

// The font object holds changes of its own and its getters answer with them, while the data block
// keeps the old font until Apply.
TEST_F(Objects, FontChangesWaitForApply) {
    hosteng::DataBlock3270& b = Block();
    IDispatch* pref = Object("TerminalPref");
    IDispatch* font = Get(pref, "Font").result.pdispVal;
    // An out-of-range height the engine holds may be set again unchanged.
    b.font.lfHeight = 40;
    EXPECT_EQ(S_OK, Put(font, "Height", Long(40)).hr);
    // A refused value leaves the held one alone, so the height still reads 40 afterwards.
    ExpectRaises(Put(font, "Height", Long(5)), 1001, "Bad parameter");
    EXPECT_EQ(40, GetLong(font, "Height"));
    ExpectRaises(Put(font, "Width", Long(17)), 1001, "Bad parameter");
    // lfFaceName has room for 32 characters including the null, so 31 fit and 32 are refused
    // rather than cut.
    EXPECT_EQ(S_OK, Put(font, "FaceName", Str(Repeat('f', 31))).hr);
    ExpectRaises(Put(font, "FaceName", Str(Repeat('f', 32))), 1001, "Bad parameter");
    ASSERT_EQ(S_OK, Put(font, "Height", Long(20)).hr);
    EXPECT_EQ(20, GetLong(font, "Height"));
    // The object already answers 20 here, but the engine's font is untouched.
    EXPECT_EQ(40, b.font.lfHeight);
    ASSERT_EQ(S_OK, CallOn(font, "Apply").hr);
    EXPECT_EQ(20, b.font.lfHeight);
    EXPECT_EQ(Repeat('f', 31), std::string(b.font.lfFaceName));
    // Bold is a weight above normal; one already above stays as it is.
    b.font.lfWeight = 600;
    ASSERT_EQ(S_OK, Put(font, "Bold", Bool(true)).hr);
    ASSERT_EQ(S_OK, CallOn(font, "Apply").hr);
    EXPECT_EQ(600, b.font.lfWeight);
    // Turning bold off sets the normal weight; the earlier 600 is not remembered.
    ASSERT_EQ(S_OK, Put(font, "Bold", Bool(false)).hr);
    ASSERT_EQ(S_OK, CallOn(font, "Apply").hr);
    EXPECT_EQ(FW_NORMAL, b.font.lfWeight);
    font->Release();
    pref->Release();
}

// Unlike the font, these preferences reach the data block at once, with no Apply.
TEST_F(Objects, PreferencesReadAndWriteTheDataBlock) {
    hosteng::DataBlock3270& b = Block();
    IDispatch* pref = Object("TerminalPref");
    // Two and four letters are both refused, and the alias in force stays USA.
    ExpectRaises(Put(pref, "CountryAlias", Str("US")), 1001, "Bad parameter");
    ExpectRaises(Put(pref, "CountryAlias", Str("USAX")), 1001, "Bad parameter");
    EXPECT_EQ("USA", GetText(pref, "CountryAlias"));
    ASSERT_EQ(S_OK, Put(pref, "CountryAlias", Str("GER")).hr);
    EXPECT_EQ("GER", GetText(pref, "CountryAlias"));
    ASSERT_EQ(S_OK, Put(pref, "CursorTypeBlock", Bool(true)).hr);
    // Only the lowest bit is tested, so other bits in cursorType do not disturb the check.
    EXPECT_EQ(1, b.cursorType & 1);
    EXPECT_EQ(0, GetLong(pref, "CursorTypeUnderline"));
    ASSERT_EQ(S_OK, Put(pref, "ShowNulls", Bool(true)).hr);
    EXPECT_EQ(1, b.showNulls);
    ASSERT_EQ(S_OK, Put(pref, "ShowIBMStatusBar", Bool(false)).hr);
    EXPECT_EQ(0, b.statusBarShown);
    ASSERT_EQ(S_OK, Put(pref, "ShowHorizRuler", Bool(true)).hr);
    EXPECT_EQ(1, b.rulersOn);
    // Compared with 0 and not 1, because an automation TRUE is -1.
    EXPECT_NE(0, GetLong(pref, "ShowHorizRuler"));
    // A refresh that finds the rulers off turns both off.
    b.rulersOn = 0;
    // Loading a configuration is what triggers the refresh. It clears horizontalRuler too, not
    // just the answer of the property.
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    EXPECT_EQ(0, GetLong(pref, "ShowHorizRuler"));
    EXPECT_EQ(0, b.horizontalRuler);
    IDispatch* hot = Get(pref, "HotSpot").result.pdispVal;
    ASSERT_EQ(S_OK, Put(hot, "CopyToCaret", Bool(true)).hr);
    EXPECT_EQ(1, b.hotSpot.copyToCaret);
    hot->Release();
    IDispatch* pad = Get(pref, "ButtonPad").result.pdispVal;
    ASSERT_EQ(S_OK, Put(pad, "Show", Bool(true)).hr);
    EXPECT_EQ(1, b.buttonPadShown);
    pad->Release();
    pref->Release();
}

TEST_F(Objects, ColoursAreFoundByNameOrPlaceAndAppliedToTheEngine) {
    IDispatch* pref = Object("TerminalPref");
    IDispatch* colors = Get(pref, "ColorNames").result.pdispVal;
    EXPECT_EQ(6, GetLong(colors, "Count"));
    ExpectRaises(CallOn(colors, "Item", {Str("Nope")}), 1008, "Can not find item");
    // Places count from 0, so with six colours 5 is the last and 6 is one past the end.
    ExpectRaises(CallOn(colors, "Item", {Long(6)}), 1008, "Can not find item");
    VARIANT noName;
    VariantInit(&noName);
    // In COM a null BSTR stands for an empty string, so this must end in the ordinary "not found"
    // error and not in a read through the null pointer.
    noName.vt = VT_BSTR;
    noName.bstrVal = nullptr;
    ExpectRaises(CallOn(colors, "Item", {noName}), 1008, "Can not find item");
    IDispatch* first = CallOn(colors, "Item", {Long(0)}).result.pdispVal;
    EXPECT_EQ("Normal", GetText(first, "Name"));
    IDispatch* input = CallOn(colors, "Item", {Str("Input")}).result.pdispVal;
    ASSERT_EQ(S_OK, Put(input, "ForeColor", Long(RGB(1, 2, 3))).hr);
    // Asks the engine directly, since the colour object would show the new value even before
    // Apply. Input is the entry at place 2.
    hosteng::ColorEntry held[6] = {};
    ASSERT_EQ(6, Control()->Engine()->GetColors(held, 6));
    EXPECT_NE(RGB(1, 2, 3), held[2].foreground);
    ASSERT_EQ(S_OK, CallOn(colors, "Apply").hr);
    ASSERT_EQ(6, Control()->Engine()->GetColors(held, 6));
    EXPECT_EQ(RGB(1, 2, 3), held[2].foreground);
    ASSERT_EQ(S_OK, CallOn(colors, "SetToDefualt").hr);
    // The colour object fetched earlier shows the default too, so a reset reaches objects already
    // handed out. RGB yields an unsigned value, hence the cast.
    EXPECT_EQ(static_cast<LONG>(RGB(0, 255, 255)), GetLong(input, "ForeColor"));
    input->Release();
    first->Release();
    colors->Release();
    pref->Release();
}

// An engine that answers more colours or profiles than it was asked for
// is read no further than the entries it was given.
TEST_F(Objects, OverCountedAnswersAreCut) {
    // The settings have to be in place before the configuration is loaded. Afterwards the
    // collections hold 3 colours and 1 profile, although the other tests find 6 colours and
    // demo.cfg lists 2 profiles.
    SetEngineSetting("Slot52", 3);
    SetEngineSetting("Slot54", 5);
    SetEngineSetting("Slot55", 1);
    SetEngineSetting("Slot56", 2);
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    IDispatch* pref = Object("TerminalPref");
    IDispatch* colors = Get(pref, "ColorNames").result.pdispVal;
    EXPECT_EQ(3, GetLong(colors, "Count"));
    IDispatch* profiles = Object("Profiles");
    EXPECT_EQ(1, GetLong(profiles, "Count"));
    profiles->Release();
    colors->Release();
    pref->Release();
}

TEST_F(Objects, ProfilesComeWithTheConfiguration) {
    IDispatch* profiles = Object("Profiles");
    EXPECT_EQ(0, GetLong(profiles, "Count"));
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    // The same collection object that was empty before the load now counts 2, so callers need not
    // fetch it again.
    EXPECT_EQ(2, GetLong(profiles, "Count"));
    IDispatch* b = CallOn(profiles, "Item", {Str("HOSTB")}).result.pdispVal;
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, GetLong(b, "ConnType"));
    // A profile's name is read-only and an attempt to set it raises an error.
    Outcome put = Put(b, "Name", Str("x"));
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, put.scode);
    b->Release();
    // Profile names are matched with regard to case: hosta is refused where HOSTA is found.
    ExpectRaises(Call("InitConnectionFromProfile", {Str("hosta")}), 1001, "Bad parameter");
    ASSERT_EQ(S_OK, Call("InitConnectionFromProfile", {Str("HOSTA")}).hr);
    hosteng::ConnectionRecord& r = Block().connection;
    EXPECT_EQ(1, r.profileBased);
    EXPECT_STREQ("HOSTA", r.profileName);
    EXPECT_EQ(0, Block().connectionByHand);
    // No InitConnection call is needed: starting from a profile also makes the current connection,
    // with the port and device name from its section of demo.cfg.
    IDispatch* conn = Object("CurrentConnection");
    EXPECT_EQ("LUA", GetText(conn, "DeviceName"));
    EXPECT_EQ(2323, GetLong(conn, "Port"));
    conn->Release();
    profiles->Release();
}

// The place belongs to the collection, so enumerators obtained from it move each other, and asking
// for a new one starts again at the first item. A clone, by contrast, keeps a place of its own.
TEST_F(Objects, EnumeratorsOfOneCollectionShareTheirPlace) {
    ASSERT_EQ(S_OK, Call("CFGFileLoad", {Str("demo.cfg")}).hr);
    IDispatch* profiles = Object("Profiles");
    auto newEnum = [&] {
        Outcome o = Get(profiles, "_NewEnum");
        EXPECT_EQ(VT_UNKNOWN, o.result.vt);
        IEnumVARIANT* e = nullptr;
        // QueryInterface adds a reference for the caller, so clearing the variant drops only the
        // one the property returned.
        o.result.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
        VariantClear(&o.result);
        return e;
    };
    // Clears the variant after reading it, which releases the profile that Next handed out.
    auto name = [&](VARIANT& v) {
        std::string n = GetText(v.pdispVal, "Name");
        VariantClear(&v);
        return n;
    };
    IEnumVARIANT* outer = newEnum();
    VARIANT v[2];
    // Starts at a value no call here can return, so a later reading shows that Next wrote to it.
    ULONG fetched = 9;
    // The fetched count may be left out only when one item is asked for. The refused call does not
    // move the place: the next one still gives HOSTA.
    EXPECT_EQ(E_INVALIDARG, outer->Next(2, v, nullptr));
    ASSERT_EQ(S_OK, outer->Next(1, v, &fetched));
    EXPECT_EQ("HOSTA", name(v[0]));
    IEnumVARIANT* inner = newEnum();
    // The outer enumerator already stands behind HOSTA, yet this gives HOSTA again, because
    // creating the inner one moved the shared place back to the start.
    ASSERT_EQ(S_OK, inner->Next(1, v, &fetched));
    EXPECT_EQ("HOSTA", name(v[0]));
    // The outer loop goes on where the inner one stands.
    ASSERT_EQ(S_OK, outer->Next(1, v, &fetched));
    EXPECT_EQ("HOSTB", name(v[0]));
    EXPECT_EQ(S_FALSE, outer->Next(1, v, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(VT_EMPTY, v[0].vt);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(S_OK, outer->Reset());
    ASSERT_EQ(S_OK, outer->Clone(&clone));
    // Moves the outer enumerator to the end. The clone still delivers both profiles afterwards, so
    // it was not moved along.
    EXPECT_EQ(S_OK, outer->Skip(2));
    ASSERT_EQ(S_OK, clone->Next(2, v, &fetched));
    EXPECT_EQ(2u, fetched);
    // Called only to release the two profiles; the names are not compared.
    name(v[0]);
    name(v[1]);
    EXPECT_EQ(S_FALSE, clone->Skip(1));
    clone->Release();
    inner->Release();
    outer->Release();
    profiles->Release();
}

TEST_F(Objects, ClipBoardChecksSizesAndLeavesGraphicCopyToTheEngine) {
    hosteng::DataBlock3270& b = Block();
    IDispatch* clip = Object("ClipBoard");
    // The lower limits differ: a size of 1 is refused for copying but accepted for pasting. Both
    // refuse 21.
    ExpectRaises(Put(clip, "CopyMinTabConvertSize", Long(1)), 1001, "Bad parameter");
    ExpectRaises(Put(clip, "CopyMinTabConvertSize", Long(21)), 1001, "Bad parameter");
    EXPECT_EQ(S_OK, Put(clip, "PasteTabConvertSize", Long(1)).hr);
    ExpectRaises(Put(clip, "PasteTabConvertSize", Long(21)), 1001, "Bad parameter");
    ExpectRaises(Put(clip, "PasteStyle", Long(2)), 1001, "Bad parameter");
    ExpectRaises(Put(clip, "CopyStyle", Long(2)), 1001, "Bad parameter");
    ASSERT_EQ(S_OK, Put(clip, "CopyStyle", Long(1)).hr);
    EXPECT_EQ(1, b.copyStyle);
    // A text style is also remembered separately, so it is still known while graphic copy is in
    // force.
    EXPECT_EQ(1, b.lastTextCopyStyle);
    ExpectRaises(Put(clip, "GraphicCopy", Bool(true)), 1011, "Graphic Presentation not available");
    b.copyStyle = hosteng::kCopyGraphic;
    // Choosing a text style while graphic copy is on needs the graphics too, since graphic copy
    // must first be switched off.
    ExpectRaises(Put(clip, "CopyStyle", Long(0)), 1011, "Graphic Presentation not available");
    b.graphicsAvailable = 1;
    ASSERT_EQ(S_OK, Put(clip, "CopyStyle", Long(0)).hr);
    // The control does not change the style itself here. It passes the request to the engine, as
    // the log line shows, and the block keeps both the graphic style and the remembered text style
    // 1.
    EXPECT_EQ(hosteng::kCopyGraphic, b.copyStyle);
    EXPECT_EQ(1, b.lastTextCopyStyle);
    EXPECT_NE(std::string::npos, ReadText(log).find("graphic copy off"));
    // Paste needs text on the clipboard, a picture alone will not do.
    b.pastePossible = 1;
    HWND owner = container->HostWindow();
    ASSERT_TRUE(OpenClipboard(owner));
    // Emptying the clipboard makes the window that opened it the owner; without an owner window
    // SetClipboardData would fail.
    EmptyClipboard();
    HDC screen = GetDC(nullptr);
    // Once SetClipboardData succeeds the system owns the bitmap, so it is not deleted here. The
    // same holds for the text memory below.
    SetClipboardData(CF_BITMAP, CreateCompatibleBitmap(screen, 4, 4));
    ReleaseDC(nullptr, screen);
    CloseClipboard();
    // pastePossible is already 1, so a false answer can only come from what the clipboard holds.
    Outcome can = CallOn(clip, "CanPatse");
    EXPECT_EQ(VARIANT_FALSE, can.result.boolVal);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // Clipboard memory must be movable. Four bytes hold "abc" and the null that ends CF_TEXT.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(text), "abc", 4);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    EXPECT_EQ(VARIANT_TRUE, CallOn(clip, "CanPatse").result.boolVal);
    clip->Release();
}

TEST_F(Objects, FileTransferAndStatus) {
    IDispatch* ft = Object("FileTransfer");
    // The setters report success but the values are not kept: the timeout still reads 0 and the
    // program name stays empty.
    ASSERT_EQ(S_OK, Put(ft, "ResponceTimeout", Long(30)).hr);
    EXPECT_EQ(0, GetLong(ft, "ResponceTimeout"));
    ASSERT_EQ(S_OK, Put(ft, "HostProgramName", Str("IND$FILE")).hr);
    EXPECT_EQ("", GetText(ft, "HostProgramName"));
    EXPECT_NE(0, GetLong(ft, "UseExpandedPackets"));
    // Pairs an answer from the engine with the error the control raises for it. The row with 9
    // must stay last, because the status checks below expect its error, 1012.
    const struct {
        DWORD answer;
        SCODE raised;
        const char* text;
    } answers[] = {{2, 1013, "File Transfer can be used only if connected"},
                   {3, 1014, "File Transfer not available for current connection type"},
                   {9, 1012, "File Transfer not available"}};
    for (const auto& a : answers) {
        SetEngineSetting("Slot47", a.answer);
        ExpectRaises(CallOn(ft, "SendDlg"), a.raised, a.text);
    }
    SetEngineSetting("Slot48", 0);
    // A successful call does not clear the last error, so the status object still reports 1012
    // from the loop.
    EXPECT_EQ(S_OK, CallOn(ft, "ReceiveDlg").hr);
    ft->Release();
    IDispatch* status = Object("Status");
    EXPECT_EQ(1012, GetLong(status, "LastErrorCode"));
    EXPECT_EQ("File Transfer not available", GetText(status, "LastErrorText"));
    EXPECT_EQ(0, GetLong(status, "ConnectionStatus"));
    status->Release();
}
