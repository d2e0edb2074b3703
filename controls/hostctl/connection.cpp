// The connection objects: the properties common to every type, and each
// type's own, moved between the object and the engine's connection record.
#include "connection.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "hostctl.h"

namespace {

// Keeps the settings of one host connection as automation properties and copies them to and from
// the engine's data block. MakeConnection picks the class by type number. Properties with a
// limited range or length go through setters that refuse or cut the value; a refusal is raised
// through the owning control and leaves the member as it was. Store writes the members into the
// block and Load overwrites them from it, the base class's share first and the type's own fields
// after. A type's dispatch map chains to the base map, so one object answers for both sets of
// names.
bool OneOf(LONG value, std::initializer_list<LONG> allowed) {
    for (LONG a : allowed) {
        if (value == a) {
            return true;
        }
    }
    return false;
}

// The adapter's shared-memory window: a 512-byte aligned segment from
// 0xC000 to 0xDE00.
bool RamFrameAllowed(LONG frame) { return frame >= 0xC000 && frame <= 0xDE00 && frame % 0x200 == 0; }
// The four accepted addresses lie 1024 apart: 0x2D0, 0x6D0, 0xAD0 and 0xED0.
bool CardIoAllowed(LONG io) { return OneOf(io, {720, 1744, 2768, 3792}); }
// Multiples of four from 4 to 156, so 8 passes while 10 and 160 are refused.
bool SapAllowed(LONG sap) { return sap >= 4 && sap <= 156 && sap % 4 == 0; }

// Gives 0 to 15, or -1 for a character that is no hex digit; 'b' and 'B' both give 11.
// SetHostMACAddress relies on the negative result to refuse a text, and CConn8022::Store relies on
// that check having been made.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

CString ReadRecordText(const char* field, size_t size) {
    // The length is bounded by the field, so a field filled to its last byte without a zero still
    // reads correctly: ten characters in a ten-byte field give a ten-character string.
    return CString(field, static_cast<int>(strnlen(field, size)));
}

// The size must be at least 1, because size - 1 is computed unsigned and the closing zero always
// needs a byte. A null text counts as empty. With a size of 10 and a text of 12 characters, nine
// are copied and the zero lands at index 9.
void WriteRecordText(char* field, size_t size, LPCSTR text) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > size - 1) {
        n = size - 1;
    }
    if (n > 0) {
        std::memcpy(field, text, n);
    }
    // One zero ends the text; the bytes after it keep their earlier content, which ReadRecordText
    // never reaches.
    field[n] = '\0';
}

// ---------------------------------------------------------------------------
// The base: graphics, title, HLLAPI short name and model.

BEGIN_DISPATCH_MAP(CTN32Connection, CAutomationTarget)
    DISP_PROPERTY(CTN32Connection, "GraphicsProgramSymbol", m_graphicsProgramSymbol, VT_BOOL)
    DISP_PROPERTY(CTN32Connection, "GraphicsEnable", m_graphicsEnable, VT_BOOL)
    DISP_PROPERTY(CTN32Connection, "GraphicsAPA", m_graphicsApa, VT_BOOL)
    DISP_PROPERTY(CTN32Connection, "GraphicsUseMouse", m_graphicsUseMouse, VT_BOOL)
    DISP_PROPERTY(CTN32Connection, "TitleUseDefault", m_titleUseDefault, VT_BOOL)
    DISP_PROPERTY_EX(CTN32Connection, "Title", GetTitle, SetTitle, VT_BSTR)
    DISP_PROPERTY(CTN32Connection, "GraphicsHostFontWidth", m_hostFontWidth, VT_I4)
    DISP_PROPERTY(CTN32Connection, "GraphicsHostFontHeight", m_hostFontHeight, VT_I4)
    DISP_PROPERTY_EX(CTN32Connection, "HLLAPIShortName", GetHLLAPIShortName, SetHLLAPIShortName, VT_BSTR)
    DISP_PROPERTY_EX(CTN32Connection, "Model", GetModel, SetModel, VT_I4)
END_DISPATCH_MAP()

CTN32Connection::CTN32Connection(CTN32AtxCtrl* owner, LONG type) : m_owner(owner), m_type(type) {
    // The object is handed to scripts through IDispatch, which a CCmdTarget offers once automation
    // has been enabled in its constructor.
    EnableAutomation();
}

// The control records the code and its text as the last error before raising it. The owner is used
// without a check, so it must outlive this object, as it does when the control deletes its
// connection in its own destructor.
void CTN32Connection::Raise(LONG code) { m_owner->Raise(code); }

// Translates the control's type number into the engine's. The two coax types share one engine
// code; what tells them apart in the record is coaxVariant, which CConnCoax::Store writes.
uint16_t CTN32Connection::EngineCode() const {
    switch (m_type) {
    case 1: return hosteng::kConnTN3270;
    case 2: return hosteng::kConnNW4SAA;
    case 3:
    case 4: return hosteng::kConnCoax;
    case 5: return hosteng::kConn8022;
    case 6: return hosteng::kConnNTServer;
    // MakeConnection builds types 1 to 6 and passes the matching number, so its objects don't
    // reach this value.
    default: return 0xFFFF;
    }
}

// The text is cut to 61 characters here and once more to the record's field when Store writes it.
void CTN32Connection::SetTitle(LPCSTR title) { m_title = CString(title).Left(61); }

// A zero character stands for no name and reads as an empty string, not as a string holding a
// zero.
CString CTN32Connection::GetHLLAPIShortName() { return m_shortName != '\0' ? CString(m_shortName) : CString(); }

// Just the first character counts, and a lower-case letter is raised first: "host" sets 'H'. An
// empty text yields the closing zero, which fails the letter test, so this property can't be used
// to clear a name.
void CTN32Connection::SetHLLAPIShortName(LPCSTR name) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    if (c < 'A' || c > 'Z') {
        return Raise(kErrBadParameter);
    }
    m_shortName = c;
}

void CTN32Connection::SetModel(LONG model) {
    // Models 2 to 5 are accepted; 1 and 6 raise the error and keep the previous model.
    if (model < 2 || model > 5) {
        return Raise(kErrBadParameter);
    }
    m_model = model;
}

// Values are taken from the record as they are, without the setters' checks, and replace whatever
// was set on the object. The short name comes from block.record, while the other values come from
// block.connection.
void CTN32Connection::Load(const hosteng::DataBlock3270& block) {
    const hosteng::ConnectionRecord& r = block.connection;
    m_graphicsProgramSymbol = r.graphicsProgramSymbol;
    m_graphicsEnable = r.graphicsEnable;
    m_graphicsApa = r.graphicsApa;
    m_graphicsUseMouse = r.graphicsUseMouse;
    m_titleUseDefault = r.titleUseDefault;
    // The title text is read just when the flag is set; otherwise the property becomes empty,
    // whatever text the field still holds.
    m_title = r.titleUseDefault != 0 ? ReadRecordText(r.title, sizeof r.title) : CString();
    m_hostFontWidth = r.graphicsHostFontWidth;
    m_hostFontHeight = r.graphicsHostFontHeight;
    m_shortName = block.record.hllapiShortName;
    m_model = r.model;
}

void CTN32Connection::Store(hosteng::DataBlock3270& block) {
    hosteng::ConnectionRecord& r = block.connection;
    r.graphicsProgramSymbol = m_graphicsProgramSymbol;
    r.graphicsEnable = m_graphicsEnable;
    r.graphicsApa = m_graphicsApa;
    r.graphicsUseMouse = m_graphicsUseMouse;
    r.titleUseDefault = m_titleUseDefault;
    // With the flag clear the record's title field is left untouched, matching Load, which ignores
    // it in that case.
    if (m_titleUseDefault) {
        WriteRecordText(r.title, sizeof r.title, m_title);
    }
    r.graphicsHostFontWidth = static_cast<int16_t>(m_hostFontWidth);
    r.graphicsHostFontHeight = static_cast<int16_t>(m_hostFontHeight);
    block.record.hllapiShortName = m_shortName;
    r.model = static_cast<int16_t>(m_model);
}

namespace {

// ---------------------------------------------------------------------------
// TN3270 over Telnet.

class CConnTN3270 : public CTN32Connection {
public:
    using CTN32Connection::CTN32Connection;
    void Load(const hosteng::DataBlock3270& block) override {
        CTN32Connection::Load(block);
        const hosteng::ConnectionRecord& r = block.connection;
        m_hostName = ReadRecordText(r.hostName, sizeof r.hostName);
        m_port = r.port;
        m_useTN3270E = r.useTN3270E;
        // The device name belongs to the TN3270E setting: with that off, the property is emptied
        // even if the record still has a name.
        m_deviceName = r.useTN3270E != 0 ? ReadRecordText(r.deviceName, sizeof r.deviceName) : CString();
        m_extendedDataStream = r.extendedDataStream;
        m_extendedAttributes = r.extendedAttributes;
        m_autoReconnect = r.autoReconnect;
        m_exitOnDisconnect = r.exitOnDisconnect;
    }
    void Store(hosteng::DataBlock3270& block) override {
        // The base part must be stored too, or changes to the title, graphics, short name and
        // model would never reach the engine.
        CTN32Connection::Store(block);
        hosteng::ConnectionRecord& r = block.connection;
        WriteRecordText(r.hostName, sizeof r.hostName, m_hostName);
        r.port = static_cast<uint16_t>(m_port);
        r.useTN3270E = m_useTN3270E;
        // A name set while UseTN3270E is off stays in the object alone and is dropped at the next
        // Load.
        if (m_useTN3270E) {
            WriteRecordText(r.deviceName, sizeof r.deviceName, m_deviceName);
        }
        r.extendedDataStream = m_extendedDataStream;
        r.extendedAttributes = m_extendedAttributes;
        r.autoReconnect = m_autoReconnect;
        r.exitOnDisconnect = m_exitOnDisconnect;
    }

private:
    CString GetHostName() { return m_hostName; }
    void SetHostName(LPCSTR name) { m_hostName = CString(name).Left(79); }
    CString GetDeviceName() { return m_deviceName; }
    void SetDeviceName(LPCSTR name) { m_deviceName = CString(name).Left(79); }

    CString m_hostName;
    // 23 is the standard Telnet port. It holds until a script sets another or Load brings the
    // record's.
    LONG m_port = 23;
    BOOL m_useTN3270E = FALSE;
    CString m_deviceName;
    BOOL m_extendedDataStream = FALSE;
    BOOL m_extendedAttributes = FALSE;
    BOOL m_autoReconnect = FALSE;
    BOOL m_exitOnDisconnect = FALSE;

    DECLARE_DISPATCH_MAP()
};

// Naming CTN32Connection as the parent makes the common properties reachable on this object. The
// numbers are given explicitly and callers may bind by them, so a number must stay with its
// property when entries are moved or added.
BEGIN_DISPATCH_MAP(CConnTN3270, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConnTN3270, "HostName", 1, GetHostName, SetHostName, VT_BSTR)
    DISP_PROPERTY_ID(CConnTN3270, "Port", 2, m_port, VT_I4)
    DISP_PROPERTY_ID(CConnTN3270, "UseTN3270E", 3, m_useTN3270E, VT_BOOL)
    DISP_PROPERTY_EX_ID(CConnTN3270, "DeviceName", 4, GetDeviceName, SetDeviceName, VT_BSTR)
    DISP_PROPERTY_ID(CConnTN3270, "ExtendedDataStream", 5, m_extendedDataStream, VT_BOOL)
    DISP_PROPERTY_ID(CConnTN3270, "ExtendedAttributes", 6, m_extendedAttributes, VT_BOOL)
    DISP_PROPERTY_ID(CConnTN3270, "AutoReconnect", 7, m_autoReconnect, VT_BOOL)
    DISP_PROPERTY_ID(CConnTN3270, "ExitOnDisconnect", 8, m_exitOnDisconnect, VT_BOOL)
END_DISPATCH_MAP()

// ---------------------------------------------------------------------------
// The gateway connection.

class CConnNW4SAA : public CTN32Connection {
public:
    using CTN32Connection::CTN32Connection;
    void Load(const hosteng::DataBlock3270& block) override {
        CTN32Connection::Load(block);
        const hosteng::ConnectionRecord& r = block.connection;
        m_server = ReadRecordText(r.server, sizeof r.server);
        m_service = ReadRecordText(r.service, sizeof r.service);
        m_transport = r.transport;
        m_luDef = r.luKind;
        // The record has a single name field for both uses, and luKind says which one it holds: 0
        // fills LUName, 1 fills LUPoolName, and any other kind leaves both empty.
        CString lu = ReadRecordText(r.luName, sizeof r.luName);
        m_luName = r.luKind == 0 ? lu : CString();
        m_luPoolName = r.luKind == 1 ? lu : CString();
        m_userName = ReadRecordText(r.userName, sizeof r.userName);
        // Kept so that a store writes it back; never read out.
        m_password = ReadRecordText(r.password, sizeof r.password);
    }
    void Store(hosteng::DataBlock3270& block) override {
        CTN32Connection::Store(block);
        hosteng::ConnectionRecord& r = block.connection;
        // These two fields have no property; they get the same fixed values at every store,
        // whatever the record held before.
        r.gatewayZero = 0;
        r.gatewayMode = 2;
        WriteRecordText(r.server, sizeof r.server, m_server);
        WriteRecordText(r.service, sizeof r.service, m_service);
        r.transport = static_cast<uint16_t>(m_transport);
        r.luKind = static_cast<uint8_t>(m_luDef);
        // Only the name that m_luDef selects is written. With LUDef 1, a text in LUName remains in
        // the object until the next Load empties it, so LUDef has to be right before the store.
        if (m_luDef == 0) {
            WriteRecordText(r.luName, sizeof r.luName, m_luName);
        } else if (m_luDef == 1) {
            WriteRecordText(r.luName, sizeof r.luName, m_luPoolName);
        }
        WriteRecordText(r.userName, sizeof r.userName, m_userName);
        WriteRecordText(r.password, sizeof r.password, m_password);
    }

private:
    CString GetServer() { return m_server; }
    void SetServer(LPCSTR v) { m_server = CString(v).Left(80); }
    CString GetService() { return m_service; }
    void SetService(LPCSTR v) { m_service = CString(v).Left(9); }
    LONG GetTransport() { return m_transport; }
    void SetTransport(LONG v) {
        // Only 0 and 1 pass, which also keeps the later cast to the record's 16 bits exact.
        if (!OneOf(v, {0, 1})) {
            return Raise(kErrBadParameter);
        }
        m_transport = v;
    }
    LONG GetLUDef() { return m_luDef; }
    void SetLUDef(LONG v) {
        if (!OneOf(v, {0, 1})) {
            return Raise(kErrBadParameter);
        }
        m_luDef = v;
    }
    CString GetLUName() { return m_luName; }
    void SetLUName(LPCSTR v) { m_luName = CString(v).Left(9); }
    CString GetLUPoolName() { return m_luPoolName; }
    void SetLUPoolName(LPCSTR v) { m_luPoolName = CString(v).Left(9); }
    CString GetUserName() { return m_userName; }
    void SetUserName(LPCSTR v) { m_userName = CString(v).Left(48); }
    // The password can be set but not read back: a read is answered as not supported, and the
    // empty string merely completes the function.
    CString GetPassword() {
        GetNotSupported();
        return CString();
    }
    void SetPassword(LPCSTR v) { m_password = CString(v).Left(48); }

    CString m_server;
    CString m_service;
    LONG m_transport = 0;
    LONG m_luDef = 0;
    CString m_luName;
    CString m_luPoolName;
    CString m_userName;
    CString m_password;

    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CConnNW4SAA, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "Server", 1, GetServer, SetServer, VT_BSTR)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "Service", 2, GetService, SetService, VT_BSTR)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "Transport", 3, GetTransport, SetTransport, VT_I4)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "LUDef", 4, GetLUDef, SetLUDef, VT_I4)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "LUName", 5, GetLUName, SetLUName, VT_BSTR)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "LUPoolName", 6, GetLUPoolName, SetLUPoolName, VT_BSTR)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "UserName", 7, GetUserName, SetUserName, VT_BSTR)
    DISP_PROPERTY_EX_ID(CConnNW4SAA, "Password", 8, GetPassword, SetPassword, VT_BSTR)
END_DISPATCH_MAP()

// ---------------------------------------------------------------------------
// The coax adapter: CUT and DFT share the adapter's settings.

class CConnCoax : public CTN32Connection {
public:
    // The derived class fixes both the type and the variant, so they always agree: type 3 goes
    // with variant 1, type 4 with variant 0.
    CConnCoax(CTN32AtxCtrl* owner, LONG type, int32_t variant) : CTN32Connection(owner, type), m_variant(variant) {}
    void Load(const hosteng::DataBlock3270& block) override {
        CTN32Connection::Load(block);
        m_cardIo = block.connection.coaxCardIo;
        m_ramFrame = block.connection.coaxCardRamFrame;
    }
    void Store(hosteng::DataBlock3270& block) override {
        CTN32Connection::Store(block);
        block.connection.coaxCardIo = static_cast<uint16_t>(m_cardIo);
        block.connection.coaxCardRamFrame = static_cast<uint16_t>(m_ramFrame);
        // Load doesn't read the variant back, since the object's class already decides it. Storing
        // it is what separates the two coax types in the record.
        block.connection.coaxVariant = m_variant;
    }

protected:
    // These accessors are protected, not private, because the dispatch maps of the two derived
    // classes name them.
    LONG GetCoaxCardIO() { return m_cardIo; }
    void SetCoaxCardIO(LONG v) {
        if (!CardIoAllowed(v)) {
            return Raise(kErrBadParameter);
        }
        m_cardIo = v;
    }
    LONG GetCoaxCardRamFrame() { return m_ramFrame; }
    void SetCoaxCardRamFrame(LONG v) {
        if (!RamFrameAllowed(v)) {
            return Raise(kErrBadParameter);
        }
        m_ramFrame = v;
    }

private:
    int32_t m_variant;
    // Both starting values pass the setters' own checks, so an object stored without any change
    // still carries an accepted address and window.
    LONG m_cardIo = 720;
    LONG m_ramFrame = 0xC000;
};

class CConnCoaxCUT : public CConnCoax {
public:
    explicit CConnCoaxCUT(CTN32AtxCtrl* owner) : CConnCoax(owner, 3, 1) {}

private:
    DECLARE_DISPATCH_MAP()
};

// CConnCoax has no dispatch map of its own, so the chain goes straight to CTN32Connection and each
// derived class lists the card properties itself. The numbers differ between the two:
// CoaxCardRamFrame is 1 here and 3 in CConnCoaxDFT.
BEGIN_DISPATCH_MAP(CConnCoaxCUT, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConnCoaxCUT, "CoaxCardRamFrame", 1, GetCoaxCardRamFrame, SetCoaxCardRamFrame, VT_I4)
    DISP_PROPERTY_EX_ID(CConnCoaxCUT, "CoaxCardIO", 2, GetCoaxCardIO, SetCoaxCardIO, VT_I4)
END_DISPATCH_MAP()

class CConnCoaxDFT : public CConnCoax {
public:
    explicit CConnCoaxDFT(CTN32AtxCtrl* owner) : CConnCoax(owner, 4, 0) {}
    void Load(const hosteng::DataBlock3270& block) override {
        // Going through CConnCoax, which in turn calls the base, fills all three layers; calling
        // CTN32Connection directly would skip the card settings.
        CConnCoax::Load(block);
        m_luNumber = block.connection.coaxLuNumber;
    }
    void Store(hosteng::DataBlock3270& block) override {
        CConnCoax::Store(block);
        block.connection.coaxLuNumber = static_cast<uint8_t>(m_luNumber);
    }

private:
    LONG GetLUNumber() { return m_luNumber; }
    void SetLUNumber(LONG v) {
        // Six values, 0 to 5, are accepted, a different range from the LUNumber of the 802.2 type.
        if (v < 0 || v > 5) {
            return Raise(kErrBadParameter);
        }
        m_luNumber = v;
    }

    LONG m_luNumber = 0;

    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CConnCoaxDFT, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConnCoaxDFT, "LUNumber", 1, GetLUNumber, SetLUNumber, VT_I4)
    DISP_PROPERTY_EX_ID(CConnCoaxDFT, "CoaxCardIO", 2, GetCoaxCardIO, SetCoaxCardIO, VT_I4)
    DISP_PROPERTY_EX_ID(CConnCoaxDFT, "CoaxCardRamFrame", 3, GetCoaxCardRamFrame, SetCoaxCardRamFrame, VT_I4)
END_DISPATCH_MAP()

// ---------------------------------------------------------------------------
// The 802.2 link.

class CConn8022 : public CTN32Connection {
public:
    using CTN32Connection::CTN32Connection;
    void Load(const hosteng::DataBlock3270& block) override {
        CTN32Connection::Load(block);
        const hosteng::ConnectionRecord& r = block.connection;
        static const char kDigits[] = "0123456789ABCDEF";
        // Twelve digits and the closing zero. Each address byte gives two digits, high half first,
        // so 0x4F becomes "4F".
        char mac[13] = {};
        for (int i = 0; i < 6; ++i) {
            mac[i * 2] = kDigits[r.hostMacAddress[i] >> 4];
            mac[i * 2 + 1] = kDigits[r.hostMacAddress[i] & 0x0F];
        }
        m_mac = mac;
        // The four bytes are joined with the first as the highest: 01 02 03 04 gives 0x01020304.
        // The shifts are done unsigned, so a first byte of 0x80 or more doesn't overflow a signed
        // value; it shows up as a negative LONG.
        m_exchangeId = static_cast<LONG>(static_cast<uint32_t>(r.exchangeId[0]) << 24 |
                                         static_cast<uint32_t>(r.exchangeId[1]) << 16 |
                                         static_cast<uint32_t>(r.exchangeId[2]) << 8 | r.exchangeId[3]);
        m_luNumber = r.luNumber8022;
        m_sapLocal = r.sapLocal;
        m_sapRemote = r.sapRemote;
        m_maxData = r.maxDataSize;
        m_lanAdapter = r.lanAdapter;
    }
    void Store(hosteng::DataBlock3270& block) override {
        CTN32Connection::Store(block);
        hosteng::ConnectionRecord& r = block.connection;
        // A MAC loaded from the record or set here is always twelve digits.
        for (int i = 0; i < 6 && m_mac.GetLength() == 12; ++i) {
            // The reverse of Load: "4F" gives 4 << 4 | 15, which is 0x4F.
            r.hostMacAddress[i] = static_cast<uint8_t>(HexDigit(m_mac[i * 2]) << 4 | HexDigit(m_mac[i * 2 + 1]));
        }
        // Unsigned again, so that a negative property value splits into the same four bytes Load
        // built it from.
        const auto id = static_cast<uint32_t>(m_exchangeId);
        r.exchangeId[0] = static_cast<uint8_t>(id >> 24);
        r.exchangeId[1] = static_cast<uint8_t>(id >> 16);
        r.exchangeId[2] = static_cast<uint8_t>(id >> 8);
        r.exchangeId[3] = static_cast<uint8_t>(id);
        r.luNumber8022 = static_cast<uint8_t>(m_luNumber);
        r.sapLocal = static_cast<uint8_t>(m_sapLocal);
        r.sapRemote = static_cast<uint8_t>(m_sapRemote);
        r.maxDataSize = static_cast<uint16_t>(m_maxData);
        r.lanAdapter = static_cast<uint8_t>(m_lanAdapter);
    }

private:
    CString GetHostMACAddress() { return m_mac; }
    // Takes exactly twelve hex digits without separators; a form such as 00:1A:2B:3C:4D:5E fails
    // on its length of 17. The member is assigned after the last digit has been checked, so a
    // refused text leaves the old address.
    void SetHostMACAddress(LPCSTR v) {
        CString mac(v);
        if (mac.GetLength() != 12) {
            return Raise(kErrBadParameter);
        }
        for (int i = 0; i < 12; ++i) {
            if (HexDigit(mac[i]) < 0) {
                return Raise(kErrBadParameter);
            }
        }
        // Upper case is the form Load produces, so the property reads the same before and after a
        // trip through the record.
        m_mac = mac.MakeUpper();
    }
    LONG GetLUNumber() { return m_luNumber; }
    void SetLUNumber(LONG v) {
        // 0 and 2 to 254 are accepted; 1 and 255 are refused.
        if (v != 0 && (v < 2 || v > 254)) {
            return Raise(kErrBadParameter);
        }
        m_luNumber = v;
    }
    LONG GetSAPLocal() { return m_sapLocal; }
    void SetSAPLocal(LONG v) {
        if (!SapAllowed(v)) {
            return Raise(kErrBadParameter);
        }
        m_sapLocal = v;
    }
    LONG GetSAPRemote() { return m_sapRemote; }
    void SetSAPRemote(LONG v) {
        if (!SapAllowed(v)) {
            return Raise(kErrBadParameter);
        }
        m_sapRemote = v;
    }
    LONG GetMAXDATASize() { return m_maxData; }
    void SetMAXDATASize(LONG v) {
        // Only these four sizes pass; a value between them, such as 1024, is refused and not
        // rounded.
        if (!OneOf(v, {265, 521, 1033, 2042})) {
            return Raise(kErrBadParameter);
        }
        m_maxData = v;
    }
    LONG GetLanAdapter() { return m_lanAdapter; }
    void SetLanAdapter(LONG v) {
        if (!OneOf(v, {0, 1})) {
            return Raise(kErrBadParameter);
        }
        m_lanAdapter = v;
    }

    CString m_mac;
    LONG m_exchangeId = 0;
    LONG m_luNumber = 0;
    LONG m_sapLocal = 4;
    LONG m_sapRemote = 4;
    LONG m_maxData = 265;
    LONG m_lanAdapter = 0;

    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CConn8022, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConn8022, "HostMACAddress", 1, GetHostMACAddress, SetHostMACAddress, VT_BSTR)
    DISP_PROPERTY_ID(CConn8022, "ExchangeID", 2, m_exchangeId, VT_I4)
    DISP_PROPERTY_EX_ID(CConn8022, "LUNumber", 3, GetLUNumber, SetLUNumber, VT_I4)
    DISP_PROPERTY_EX_ID(CConn8022, "SAPLocal", 4, GetSAPLocal, SetSAPLocal, VT_I4)
    DISP_PROPERTY_EX_ID(CConn8022, "SAPRemote", 5, GetSAPRemote, SetSAPRemote, VT_I4)
    DISP_PROPERTY_EX_ID(CConn8022, "MAXDATASize", 6, GetMAXDATASize, SetMAXDATASize, VT_I4)
    DISP_PROPERTY_EX_ID(CConn8022, "LanAdapter", 7, GetLanAdapter, SetLanAdapter, VT_I4)
END_DISPATCH_MAP()

// ---------------------------------------------------------------------------
// The server gateway: an LU name, or none.

class CConnNTServer : public CTN32Connection {
public:
    using CTN32Connection::CTN32Connection;
    void Load(const hosteng::DataBlock3270& block) override {
        CTN32Connection::Load(block);
        const hosteng::ConnectionRecord& r = block.connection;
        // The flag outranks the text: when it is set the property is empty, even if the record
        // still has a name.
        m_luName = r.serverNoLuName != 0 ? CString() : ReadRecordText(r.serverLuName, sizeof r.serverLuName);
    }
    void Store(hosteng::DataBlock3270& block) override {
        CTN32Connection::Store(block);
        hosteng::ConnectionRecord& r = block.connection;
        // An empty name is stored as the flag alone. The old text stays in the field, and Load
        // passes over it as long as the flag is set.
        if (m_luName.IsEmpty()) {
            r.serverNoLuName = 1;
        } else {
            r.serverNoLuName = 0;
            WriteRecordText(r.serverLuName, sizeof r.serverLuName, m_luName);
        }
    }

private:
    CString GetLUName() { return m_luName; }
    void SetLUName(LPCSTR v) { m_luName = CString(v).Left(9); }

    CString m_luName;

    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CConnNTServer, CTN32Connection)
    DISP_PROPERTY_EX_ID(CConnNTServer, "LUName", 1, GetLUName, SetLUName, VT_BSTR)
END_DISPATCH_MAP()

}  // namespace

// The caller owns the result and must delete it, as releasing the last reference doesn't. The coax
// classes set their type number themselves; it has to equal the case label here, because
// EngineCode chooses by it.
CTN32Connection* MakeConnection(CTN32AtxCtrl* owner, LONG type) {
    switch (type) {
    case 1: return new (std::nothrow) CConnTN3270(owner, type);
    case 2: return new (std::nothrow) CConnNW4SAA(owner, type);
    case 3: return new (std::nothrow) CConnCoaxCUT(owner);
    case 4: return new (std::nothrow) CConnCoaxDFT(owner);
    case 5: return new (std::nothrow) CConn8022(owner, type);
    case 6: return new (std::nothrow) CConnNTServer(owner, type);
    default: return nullptr;
    }
}
