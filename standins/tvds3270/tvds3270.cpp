// tvds3270 stand-in: the 3270 printer's data-stream library. Type 0
// (term3270) reaches the host named in the connection block; the other
// types have no network here: they attach only where the library's own
// TVDS3270.INI (in the Windows folder) allows them and reach the endpoint
// named there, a TN3270E host standing in for the gateway, adapter or server.
#include <tvds3270.h>
#include <tnclient.h>

#include "printbuffer.h"
#include "socketio.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace tnclient::tn3270e;

std::string gLog;
HWND gWindow = nullptr;
std::map<PRT_SESSION*, std::array<uint8_t, 256>> gTables;

// The log file DSOpenLog opened (every line from then on), or none.
HANDLE gLogFile = INVALID_HANDLE_VALUE;

void LogLine(const std::string& line) {
    gLog += line + "\n";
    if (gLog.size() > 65536) gLog.erase(0, gLog.size() - 65536);
    OutputDebugStringA(("tvds3270: " + line).c_str());
    if (gLogFile != INVALID_HANDLE_VALUE) {
        const std::string text = line + "\r\n";
        DWORD written = 0;
        WriteFile(gLogFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

void Log(const char* call, const PRT_SESSION* s) {
    LogLine(std::string(call) + " type=" + std::to_string(s ? s->connSettings.connType : -1));
}

std::string IniPath() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "TVDS3270.INI";
}

// The section of each simulated type in the library's file.
const char* TypeSection(int type) {
    static const char* const names[] = {"", "SAA", "Coax", "NTSNA", "802.2"};
    return type >= 1 && type <= 4 ? names[type] : "";
}

int IniInt(const char* section, const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, IniPath().c_str()));
}

std::string IniString(const char* section, const char* key) {
    char value[256] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, IniPath().c_str());
    return value;
}

// A simulated type is allowed by "Attach" "TypeN" = 1 in the library's
// file; term3270 is served unless "Type0" = 0 there.
bool TypeAllowed(int type) {
    if (type < 0 || type > 4) return false;
    char key[16];
    std::snprintf(key, sizeof key, "Type%d", type);
    return IniInt("Attach", key, type == 0 ? 1 : 0) == 1;
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// What a record asked of the printer: answer it, and how.
struct Request {
    bool answer = false;      // the host wants a RESPONSE (always, or on error only)
    bool errorOnly = false;
    uint16_t sequence = 0;
};

// Print data waiting to be handed to the program: SCS bytes, or a 3270
// buffer image.
struct Item {
    bool image = false;
    std::string data;        // SCS bytes, or the image's characters
    std::string attributes;  // the image's
    uint8_t wcc = 0;
    Request request;
};

// One connection: the socket, the Telnet byte machine, the printer buffer
// and the print data not yet handed over. Everything but the watcher runs
// on the caller's thread, inside the DS calls, so the session record is
// only ever written there.
struct Connection {
    PRT_SESSION* session = nullptr;
    int fd = -1;
    std::unique_ptr<tnclient::Client> client;
    ds3270::PrintBuffer buffer;
    std::deque<Item> pending;
    // A piece was handed over and the program has not yet said how it
    // printed (DSSetPrinterStatus); the request of the record it ended, if
    // it was the record's last.
    bool awaitingStatus = false;
    bool answerAfterStatus = false;
    Request delivered;
    bool intervention = false;  // a piece of the current record came back with status 8
    // The bind (or the session's start) came in this update: the program
    // sets up its print buffer before data comes.
    bool setupPending = false;
    // The start of the program's LU type 1 buffer (4 x lu1BufferSize),
    // learnt from printData; null until known.
    uint8_t* lu1Base = nullptr;
    Request current;
    bool everBound = false;
    uint16_t lastStatus = 1;
    std::thread watcher;
    std::atomic<bool> stop{false};
    std::atomic<bool> posted{false};
    std::atomic<HWND> window{nullptr};

    // Connecting happens on the watcher's thread; the caller's takes the
    // socket over once it is done.
    bool connecting = false;
    std::string host, port;
    std::atomic<bool> connectDone{false};
    int connectResult = -1;

    ~Connection() {
        stop = true;
        if (watcher.joinable()) watcher.join();
        dsnet::Close(fd);
        if (fd < 0) dsnet::Close(connectResult);
    }
};

std::map<PRT_SESSION*, std::unique_ptr<Connection>> gConnections;

Connection* Find(PRT_SESSION* s) {
    auto it = s ? gConnections.find(s) : gConnections.end();
    return it == gConnections.end() ? nullptr : it->second.get();
}

void SendAll(Connection& c, std::string_view bytes) {
    if (c.fd >= 0 && !dsnet::SendAll(c.fd, bytes)) LogLine("sending to the host failed");
}

void PostUpdate(Connection& c) {
    HWND window = c.window.load();
    if (window && !c.posted.exchange(true)) PostMessageA(window, WM_DS_UPDATE, 0, 0);
}

// A status-bar text for the program, in a global atom it deletes.
void PostStatus(const std::string& text) {
    LogLine("status " + text);
    if (!gWindow) return;
    const ATOM atom = GlobalAddAtom(text.substr(0, 255).c_str());
    if (atom) PostMessageA(gWindow, WM_DS_STATUS, atom, 0);
}

// Answers a request: positive while the printer is ready, else
// INTERVENTION-REQUIRED; a request for error responses only hears of errors.
void Respond(Connection& c, const Request& r, bool negative, uint8_t code = 0x01) {
    if (!r.answer || !c.client->HasFunction(FN_RESPONSES)) return;
    if (!negative && r.errorOnly) return;
    if (negative) {
        c.client->SendHeaderRecord(DT_RESPONSE, 0, RF_NEGATIVE_RESPONSE, r.sequence, std::string(1, static_cast<char>(code)));
        LogLine("sent negative response " + std::to_string(r.sequence));
    } else {
        c.client->SendHeaderRecord(DT_RESPONSE, 0, RF_POSITIVE_RESPONSE, r.sequence, std::string(1, '\x00'));
        LogLine("sent positive response " + std::to_string(r.sequence));
    }
}

// Where SCS bytes go: after the bytes the program carried over in its own
// LU type 1 buffer, or into the print area when it has none. Returns the
// place and the room there.
uint8_t* ScsTarget(Connection& c, size_t& room) {
    PRT_SESSION* s = c.session;
    uint8_t* area = s->printArea;
    uint8_t* at = s->printData;
    if (at >= area && at < area + sizeof s->printArea) {
        room = static_cast<size_t>(area + sizeof s->printArea - at);
        return at;
    }
    const size_t size = 4 * static_cast<size_t>(s->connSettings.lu1BufferSize);
    if (at == nullptr || size == 0) {
        // No buffer of the program's (or no size known for it): the area.
        room = sizeof s->printArea;
        return area;
    }
    if (c.lu1Base == nullptr || at < c.lu1Base || at >= c.lu1Base + size) c.lu1Base = at;
    room = static_cast<size_t>(c.lu1Base + size - at);
    if (room == 0) {
        // Carried bytes fill the buffer: they cannot be finished.
        LogLine("carried bytes fill the print buffer; dropped");
        room = size;
        return c.lu1Base;
    }
    return at;
}

// Hands the next waiting print data to the program once it has said how
// the last printed: as much as there is room for, the rest on later updates.
void Deliver(Connection& c) {
    PRT_SESSION* s = c.session;
    if (c.awaitingStatus || c.setupPending || c.pending.empty()) return;
    Item& next = c.pending.front();
    bool last = true;
    if (next.image) {
        const size_t n = next.data.size();
        std::memcpy(s->printArea, next.data.data(), n);
        std::memcpy(s->printArea + kLu3AttributeOffset, next.attributes.data(), next.attributes.size());
        s->lu3DataLength = static_cast<int16_t>(n);
        s->wcc = next.wcc;
        s->printData = s->printArea;
        s->printDataLength = static_cast<uint32_t>(n);
    } else {
        size_t room = 0;
        uint8_t* at = ScsTarget(c, room);
        const size_t n = std::min(next.data.size(), room);
        std::memcpy(at, next.data.data(), n);
        s->printData = at;
        s->printDataLength = static_cast<uint32_t>(n);
        next.data.erase(0, n);
        last = next.data.empty();
    }
    s->printDataReady = 1;
    c.awaitingStatus = true;
    c.answerAfterStatus = last;
    if (last) {
        c.delivered = next.request;
        c.pending.pop_front();
    }
}

// The RU size byte of a BIND: mantissa (high nibble) times two to the
// exponent (low nibble); 0 means no limit.
uint32_t RuSize(uint8_t b) {
    if (b == 0) return 65535;
    return static_cast<uint32_t>(b >> 4) << (b & 0x0F);
}

// The presentation space of an LU type 3 BIND: the screen-size byte (24)
// says whether the default and alternate sizes (20-23) are given.
void Lu3Size(Connection& c, std::string_view bind) {
    int rows = 24, columns = 80, altRows = 24, altColumns = 80;
    if (bind.size() > 24) {
        auto at = [&bind](size_t i) { return static_cast<uint8_t>(bind[i]); };
        const uint8_t kind = at(24);
        if (kind == 0x7E) {
            rows = altRows = at(20);
            columns = altColumns = at(21);
        } else if (kind == 0x7F) {
            rows = at(20);
            columns = at(21);
            altRows = at(22);
            altColumns = at(23);
        } else if (kind == 0x03) {
            altRows = at(22);
            altColumns = at(23);
        }
    }
    c.buffer.Configure(rows, columns, altRows, altColumns);
    PRT_SESSION* s = c.session;
    s->lu3Rows = static_cast<int16_t>(c.buffer.Rows());
    s->lu3Columns = static_cast<int16_t>(c.buffer.Columns());
    // Models 2 to 5 by their alternate size: 24, 32, 43 rows of 80, 27 of 132.
    const int model = altColumns == 132 ? 5 : altRows >= 43 ? 4 : altRows >= 32 ? 3 : 2;
    s->lu3Model = static_cast<uint8_t>(model - 2);
}

void Bound(Connection& c, uint8_t luType) {
    PRT_SESSION* s = c.session;
    c.everBound = true;
    s->bound = 1;
    s->bindChanged = 1;
    s->printState = 3;
    s->printStateChanged = 1;
    s->connSettings.luType = luType;
    c.setupPending = true;
    c.lu1Base = nullptr;
}

void OnBind(Connection& c, std::string_view bind) {
    PRT_SESSION* s = c.session;
    const uint8_t luType = bind.size() > 14 && static_cast<uint8_t>(bind[14]) == 3 ? 3 : 1;
    Bound(c, luType);
    const uint32_t ru = bind.size() > 11 ? RuSize(static_cast<uint8_t>(bind[11])) : 256;
    s->connSettings.lu1BufferSize = ru < 256 ? 256 : ru;
    if (luType == 3) Lu3Size(c, bind);
    LogLine("bound LU" + std::to_string(luType) + " RU " + std::to_string(s->connSettings.lu1BufferSize));
}

void OnUnbind(Connection& c) {
    PRT_SESSION* s = c.session;
    s->bound = 0;
    s->bindChanged = 1;
    s->printState = 0;
    s->printStateChanged = 1;
    c.pending.clear();
    c.awaitingStatus = c.answerAfterStatus = c.intervention = false;
    c.lu1Base = nullptr;
    LogLine("unbound");
}

void OnRecord3270(Connection& c, std::string_view record) {
    PRT_SESSION* s = c.session;
    const Request request = c.current;
    c.current = Request{};
    if (s->connSettings.luType == 1 && c.client->Tn3270eBound()) {
        // 3270 data on an SCS session has no place to go.
        LogLine("3270 data on an LU type 1 session refused");
        Respond(c, request, true, 0x00);  // COMMAND-REJECT
        return;
    }
    const auto result = c.buffer.Record(record);
    if (result != ds3270::PrintBuffer::Result::Ignored && (c.buffer.Wcc() & ds3270::kWccAlarm)) s->alarm = 1;
    if (result != ds3270::PrintBuffer::Result::StartPrint) {
        Respond(c, request, s->printerStatus == 8);
        return;
    }
    ds3270::PrintImage image = c.buffer.Image();
    Item item;
    item.image = true;
    item.data = std::move(image.characters);
    item.attributes = std::move(image.attributes);
    item.wcc = image.wcc;
    item.request = request;
    c.pending.push_back(std::move(item));
}

void OnNegotiated(Connection& c) {
    PRT_SESSION* s = c.session;
    PRT_CONNSETTINGS& cs = s->connSettings;
    if (c.client->Tn3270eBound()) {
        if (cs.connType == 0) {
            SetField(cs.tnResourceText1, c.client->BoundDeviceName());
            SetField(cs.tnResourceText2, c.client->BoundDeviceType());
        } else if (cs.connType == 1) {
            SetField(cs.saaResourceText1, c.client->BoundDeviceName());
        }
    }
    // Without BIND-IMAGE (or without TN3270E) no BIND comes: the session is
    // bound as soon as it carries records, as a 3270 (LU type 3) printer.
    if (!c.client->HasFunction(FN_BIND_IMAGE)) {
        Bound(c, 3);
        c.session->connSettings.lu1BufferSize = 256;
        Lu3Size(c, {});
        LogLine("bound without a BIND, LU3");
    }
}

// Connects, then tells the program's window when the host has sent
// something; one message until the program asks for the update.
void Watch(Connection* c) {
    const int fd = dsnet::Connect(c->host, c->port, &c->stop);
    c->connectResult = fd;
    c->connectDone.store(true);
    PostUpdate(*c);
    if (fd < 0) return;
    while (!c->stop) {
        if (c->posted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (dsnet::Readable(fd, 100)) PostUpdate(*c);
    }
}

struct Endpoint {
    std::string host, port, device, associate;
    bool tn3270e = true;
};

// Where a connection type goes: the block's host for term3270, the file's
// "Endpoint" (host:port) for the simulated ones, whose LU field becomes the
// device name.
bool EndpointOf(const PRT_SESSION* s, Endpoint& e) {
    const PRT_CONNSETTINGS& cs = s->connSettings;
    if (cs.connType == 0) {
        e.host = FieldText(cs.host);
        e.port = std::to_string(cs.port ? cs.port : 23);
        e.device = FieldText(cs.deviceName);
        e.associate = FieldText(cs.associateName);
        e.tn3270e = cs.useTn3270e != 0;
        return true;
    }
    const std::string endpoint = IniString(TypeSection(cs.connType), "Endpoint");
    const size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    e.host = endpoint.substr(0, colon);
    e.port = endpoint.substr(colon + 1);
    switch (cs.connType) {
    case 1: e.device = FieldText(cs.saaLuName); break;
    case 2: e.device = cs.coaxLogTerminal ? std::to_string(cs.coaxLogTerminal) : ""; break;
    case 3: e.device = cs.ntSnaAnyLu ? "" : FieldText(cs.ntSnaLu); break;
    default: e.device = cs.ticLu ? std::to_string(cs.ticLu) : ""; break;
    }
    return true;
}

// A connection to the endpoint (connect: made in the background), or one
// without a socket for bytes fed by a test.
Connection* MakeConnection(PRT_SESSION* s, bool connect, const Endpoint& e) {
    auto c = std::make_unique<Connection>();
    Connection* conn = c.get();
    conn->session = s;
    conn->connecting = connect;
    conn->host = e.host;
    conn->port = e.port;
    conn->window = gWindow;
    conn->lastStatus = s->printerStatus;
    auto table = gTables.find(s);
    if (table != gTables.end()) conn->buffer.SetTable(table->second.data());
    tnclient::Settings settings;
    settings.terminalType = "IBM-3287-1";
    settings.tn3270e = e.tn3270e;
    settings.deviceType = "IBM-3287-1";
    settings.deviceName = e.device;
    settings.associateName = e.associate;
    settings.functions = {static_cast<char>(FN_BIND_IMAGE), static_cast<char>(FN_DATA_STREAM_CTL),
                          static_cast<char>(FN_RESPONSES), static_cast<char>(FN_SCS_CTL_CODES)};
    tnclient::Client::Callbacks cb{
        [conn](std::string_view bytes) { SendAll(*conn, bytes); },
        [conn](std::string_view record) { OnRecord3270(*conn, record); },
        [conn](uint8_t type, std::string_view data) {
            const Request request = conn->current;
            conn->current = Request{};
            if (type == DT_SCS_DATA) {
                Item item;
                item.data = std::string(data);
                item.request = request;
                conn->pending.push_back(std::move(item));
            } else if (type == DT_BIND_IMAGE) {
                OnBind(*conn, data);
            } else if (type == DT_UNBIND) {
                OnUnbind(*conn);
            } else if (type == DT_PRINT_EOJ) {
                conn->session->endOfJob = 1;
            }
        },
        [](const std::string& line) { LogLine(line); },
        [conn] { OnNegotiated(*conn); }};
    conn->client = std::make_unique<tnclient::Client>(settings, cb);
    conn->client->SetHeaderCallback([conn](const uint8_t* header, std::string_view) {
        const uint8_t flag = header[2];
        Request& r = conn->current;
        r = Request{};
        r.answer = (header[0] == DT_3270_DATA || header[0] == DT_SCS_DATA) &&
                   (flag == RF_ALWAYS_RESPONSE || flag == RF_ERROR_RESPONSE);
        r.errorOnly = flag == RF_ERROR_RESPONSE;
        r.sequence = static_cast<uint16_t>((header[3] << 8) | header[4]);
    });
    if (connect) conn->watcher = std::thread(Watch, conn);
    gConnections[s] = std::move(c);
    return conn;
}

// A connection that never came to a session ends in an update, so that the
// program leaves its "connecting" state.
// Outside an update the program is told to ask for one.
void Failed(PRT_SESSION* s, uint16_t status, const std::string& text, bool inUpdate) {
    s->statusCode = status;
    s->bound = 0;
    s->bindChanged = 1;
    PostStatus(text);
    if (!inUpdate && gWindow) PostMessageA(gWindow, WM_DS_UPDATE, 0, 0);
}

int Open(PRT_SESSION* s) {
    Endpoint e;
    if (!EndpointOf(s, e)) {
        Failed(s, DS_STATUS_CONNECT_FAILED, std::string("No endpoint for ") + TypeSection(s->connSettings.connType),
               false);
        return 0;
    }
    MakeConnection(s, true, e);
    return 1;
}

const char* ReasonText(int reason) {
    static const char* const names[] = {"CONN-PARTNER", "DEVICE-IN-USE", "INV-ASSOCIATE", "INV-NAME",
                                        "INV-DEVICE-TYPE", "TYPE-NAME-ERROR", "UNKNOWN-ERROR", "UNSUPPORTED-REQ"};
    return reason >= 0 && reason < 8 ? names[reason] : "no reason";
}

// Runs bytes from the host through the byte machine; false when they
// ended the connection (it is gone then).
bool Run(Connection& c, const uint8_t* data, size_t length) {
    PRT_SESSION* s = c.session;
    c.client->Receive(data, length);
    const int reason = c.client->RejectReason();
    if (reason < 0) return true;
    // The host will not have this printer: no session comes.
    s->statusCode = static_cast<uint16_t>(DS_STATUS_DEVICE_REJECTED + (reason & 0xFF));
    s->bound = 0;
    s->bindChanged = 1;
    PostStatus(std::string("Device rejected by the host: ") + ReasonText(reason));
    gConnections.erase(s);
    return false;
}

// The end of an update: data for the program, unless it is setting up its
// print buffer in this one (the data comes with the next).
void Finish(Connection& c) {
    if (c.setupPending) {
        c.setupPending = false;
        if (!c.pending.empty()) PostUpdate(c);
        return;
    }
    Deliver(c);
}

// Reads what the host has sent and runs it.
void Pump(PRT_SESSION* s) {
    Connection* c = Find(s);
    if (!c) return;
    c->posted = false;
    if (c->connecting) {
        if (!c->connectDone.load()) return;
        c->connecting = false;
        if (c->connectResult < 0) {
            Failed(s, DS_STATUS_CONNECT_FAILED, "Cannot connect to " + c->host + " " + c->port, true);
            gConnections.erase(s);
            return;
        }
        c->fd = c->connectResult;
    }
    uint8_t buffer[16384];
    for (;;) {
        const long n = dsnet::Receive(c->fd, reinterpret_cast<char*>(buffer), sizeof buffer);
        if (n > 0) {
            if (!Run(*c, buffer, static_cast<size_t>(n))) return;
            continue;
        }
        if (n == 0) break;
        // The host went: the session is over.
        LogLine("host closed the connection");
        if (s->bound) OnUnbind(*c);
        else if (!c->everBound) Failed(s, DS_STATUS_HOST_CLOSED, "The host closed the connection", true);
        s->closeReason = 1;
        gConnections.erase(s);
        return;
    }
    Finish(*c);
}

}  // namespace

TVDS3270API int DSAttach(PRT_SESSION* s) {
    Log("DSAttach", s);
    if (!s) return 0;
    const int type = s->connSettings.connType;
    if (!TypeAllowed(type)) return 0;
    if (type >= 1) {
        // What the simulated gateway, adapter or server tells of its host.
        const char* section = TypeSection(type);
        const int codePage = IniInt(section, "HostCodePage", -1);
        if (codePage >= 0) s->connSettings.hostCodePage = static_cast<int16_t>(codePage);
        const int japanese = IniInt(section, "JapaneseHost", -1);
        if (japanese >= 0) s->connSettings.japaneseHost = japanese ? 1 : 0;
    }
    return 1;
}

TVDS3270API int DSDetach(PRT_SESSION* s) {
    Log("DSDetach", s);
    if (s) gConnections.erase(s);
    return 1;
}

TVDS3270API int DSPrepareConn(PRT_SESSION* s) {
    Log("DSPrepareConn", s);
    return 1;
}

TVDS3270API int DSSetTermHandle(PRT_SESSION* s, HWND window) {
    Log("DSSetTermHandle", s);
    gWindow = window;
    if (Connection* c = Find(s)) c->window = window;
    return 1;
}

TVDS3270API int DSOpenConn(PRT_SESSION* s) {
    Log("DSOpenConn", s);
    if (!s) return 0;
    gConnections.erase(s);
    s->statusCode = 0;
    return Open(s);
}

TVDS3270API int DSCloseConn(PRT_SESSION* s) {
    Log("DSCloseConn", s);
    if (Connection* c = Find(s)) {
        if (s->bound) OnUnbind(*c);
        gConnections.erase(s);
    }
    return 1;
}

TVDS3270API int DSGetUpdate(PRT_SESSION* s) {
    Log("DSGetUpdate", s);
    if (s) Pump(s);
    return 1;
}

TVDS3270API int DSSetPrinterStatus(PRT_SESSION* s) {
    Log("DSSetPrinterStatus", s);
    Connection* c = Find(s);
    if (!c) return 1;
    const uint16_t status = s->printerStatus;
    // Ready again after an intervention: the host hears the error is gone.
    if (c->lastStatus == 8 && status == 1 && c->client->Tn3270eBound()) {
        c->client->SendHeaderRecord(DT_REQUEST, 0, 0, 0, std::string(1, '\x00'));
        LogLine("sent ERR-COND-CLEARED");
    }
    c->lastStatus = status;
    if (c->awaitingStatus) {
        // The piece handed over has been printed (or not): the record it
        // ended is answered, and the next piece may come.
        c->awaitingStatus = false;
        if (status == 8) c->intervention = true;
        if (c->answerAfterStatus) {
            Respond(*c, c->delivered, c->intervention);
            c->intervention = false;
            c->answerAfterStatus = false;
        }
        if (!c->pending.empty()) PostUpdate(*c);
    }
    return 1;
}

// PA1 and PA2 go to the host as a record holding only their AID.
TVDS3270API int DSSendPrinterKey(PRT_SESSION* s, int key) {
    Log("DSSendPrinterKey", s);
    Connection* c = Find(s);
    const char aid = key == DS_KEY_PA1 ? '\x6C' : key == DS_KEY_PA2 ? '\x6E' : 0;
    if (!c || !aid || !c->client->Negotiated()) return 0;
    c->client->SendRecord(std::string_view(&aid, 1), DT_3270_DATA);
    LogLine(key == DS_KEY_PA1 ? "sent PA1" : "sent PA2");
    return 1;
}

TVDS3270API int DSSetChange(PRT_SESSION* s) {
    Log("DSSetChange", s);
    return 1;
}

TVDS3270API int DSSetTransTable(PRT_SESSION* s, const uint8_t* internalToPc, const uint8_t*, int, int) {
    Log("DSSetTransTable", s);
    if (!s || !internalToPc) return 0;
    std::array<uint8_t, 256>& table = gTables[s];
    std::memcpy(table.data(), internalToPc, table.size());
    if (Connection* c = Find(s)) c->buffer.SetTable(table.data());
    return 1;
}

// The library's log: TVDS3270.LOG in the Windows folder, appended to.
TVDS3270API int DSOpenLog(PRT_SESSION* s, int) {
    if (gLogFile == INVALID_HANDLE_VALUE) {
        std::string path = IniPath();
        path.replace(path.size() - 3, 3, "LOG");
        gLogFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (gLogFile != INVALID_HANDLE_VALUE) SetFilePointer(gLogFile, 0, nullptr, FILE_END);
    }
    Log("DSOpenLog", s);
    return gLogFile != INVALID_HANDLE_VALUE ? 1 : 0;
}

// The records the connection dialogs ask for, from the library's file:
// type 1 whether directory services are there, type 2 the coax sessions
// and CUT connection, type 3 the server's LU list, type 4 an open 802.2
// link.
TVDS3270API int DSConnSpecial(PRT_CONNSETTINGS* settings, void* request) {
    if (!settings || !request) return 0;
    uint8_t* r = static_cast<uint8_t*>(request);
    const int type = settings->connType;
    const char* section = TypeSection(type);
    auto put32 = [r](size_t at, uint32_t v) { std::memcpy(r + at, &v, 4); };
    auto put16 = [r](size_t at, uint16_t v) { std::memcpy(r + at, &v, 2); };
    auto hex = [](const std::string& text, uint8_t* out, size_t n) {
        for (size_t i = 0; i < n && 2 * i + 1 < text.size(); ++i)
            out[i] = static_cast<uint8_t>(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
    };
    if (type == 1) {
        put32(12, IniInt(section, "DirectoryServices", 0) ? 1 : 0);
        return 1;
    }
    if (type == 2) {
        std::memset(r, 0, 12);
        put16(0, static_cast<uint16_t>(IniInt(section, "Sessions", 0)));
        put32(8, IniInt(section, "CutOpen", 0) ? 1 : 0);
        return 1;
    }
    if (type == 3) {
        auto* list = static_cast<DS_NTSNA_LIST*>(request);
        const int capacity = list->capacity == 0 || list->capacity > DS_NTSNA_MAX_ENTRIES ? DS_NTSNA_MAX_ENTRIES
                                                                                          : list->capacity;
        list->count = 0;
        for (int i = 1; list->count < capacity; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "LU%d", i);
            const std::string entry = IniString(section, key);  // NAME,KIND
            if (entry.empty()) break;
            DS_NTSNA_ENTRY& e = list->entries[list->count++];
            std::memset(&e, 0, sizeof e);
            const size_t comma = entry.find(',');
            std::snprintf(e.name, sizeof e.name, "%s", entry.substr(0, comma).c_str());
            e.kind = static_cast<uint16_t>(comma == std::string::npos ? 4 : std::atoi(entry.c_str() + comma + 1));
        }
        return IniInt(section, "Answered", list->count > 0 ? 1 : 0) ? 1 : 0;
    }
    if (type == 4) {
        std::memset(r, 0, 28);
        put32(0, IniInt(section, "Open", 0) ? 1 : 0);
        hex(IniString(section, "HostAddr"), r + 12, 6);
        hex(IniString(section, "Xid"), r + 18, 4);
        r[22] = static_cast<uint8_t>(IniInt(section, "LocalSap", 4));
        r[23] = static_cast<uint8_t>(IniInt(section, "RemoteSap", 4));
        r[24] = static_cast<uint8_t>(IniInt(section, "LanAdapter", 0));
        put16(26, static_cast<uint16_t>(IniInt(section, "MaxData", 265)));
        return 1;
    }
    return 0;
}

// Tests and fuzzing: host bytes run as if they had come over a TN3270E
// connection (one without a socket is made on first use), then the update.
TVDS3270API int DSFeedHostBytes(PRT_SESSION* s, const uint8_t* data, int length) {
    if (!s || length < 0 || (length > 0 && !data)) return 0;
    Connection* c = Find(s);
    if (!c) {
        Endpoint e;
        e.tn3270e = s->connSettings.useTn3270e != 0;
        e.device = FieldText(s->connSettings.deviceName);
        c = MakeConnection(s, false, e);
    }
    if (length > 0 && !Run(*c, data, static_cast<size_t>(length))) return 1;
    Finish(*c);
    return 1;
}

// What the library was asked, one line per call.
TVDS3270API int DSGetCallLog(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(gLog.size());
    std::snprintf(buffer, static_cast<size_t>(size), "%s", gLog.c_str());
    return static_cast<int>(gLog.size());
}
