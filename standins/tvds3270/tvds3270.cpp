// tvds3270 stand-in: the 3270 printer's data-stream library. Type 0
// (term3270) is served; the other types have no network here and attach only
// where the library's own TVDS3270.INI (in the Windows folder) allows them.
#include <tvds3270.h>
#include <tnclient.h>

#include "socketio.h"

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

std::string gLog;
HWND gWindow = nullptr;

void Log(const char* call, const PRT_SESSION* s) {
    char line[128];
    std::snprintf(line, sizeof line, "%s type=%d\n", call, s ? s->connSettings.connType : -1);
    gLog += line;
    if (gLog.size() > 65536) gLog.erase(0, gLog.size() - 65536);
    OutputDebugStringA(line);
}

std::string IniPath() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "TVDS3270.INI";
}

// A simulated type is allowed by "Attach" "TypeN" = 1 in the library's
// file; term3270 is served unless "Type0" = 0 there.
bool TypeAllowed(int type) {
    if (type < 0 || type > 4) return false;
    char key[16];
    std::snprintf(key, sizeof key, "Type%d", type);
    return GetPrivateProfileIntA("Attach", key, type == 0 ? 1 : 0, IniPath().c_str()) == 1;
}

// One term3270 connection: the socket, the Telnet byte machine and the print
// data not yet handed to the program. Everything but the watcher runs on
// the caller's thread, inside the DS calls, so the session record is only
// ever written there.
struct Connection {
    PRT_SESSION* session = nullptr;
    int fd = -1;
    std::unique_ptr<tnclient::Client> client;
    std::deque<std::string> pending;  // print data waiting for room
    uint16_t lastStatus = 1;
    std::thread watcher;
    std::atomic<bool> stop{false};
    std::atomic<bool> posted{false};
    HWND window = nullptr;

    ~Connection() {
        stop = true;
        if (watcher.joinable()) watcher.join();
        dsnet::Close(fd);
    }
};

std::map<PRT_SESSION*, std::unique_ptr<Connection>> gConnections;

void LogLine(const std::string& line) {
    gLog += line + "\n";
    if (gLog.size() > 65536) gLog.erase(0, gLog.size() - 65536);
}

void SendAll(Connection& c, std::string_view bytes) {
    if (c.fd >= 0 && !dsnet::SendAll(c.fd, bytes)) LogLine("sending to the host failed");
}

// Hands the next waiting print data to the program once it has taken the
// last: as much as the print area holds, the rest on later updates.
void Deliver(Connection& c) {
    PRT_SESSION* s = c.session;
    if (s->printDataReady || c.pending.empty()) return;
    std::string& next = c.pending.front();
    const size_t n = std::min(next.size(), sizeof s->printArea);
    std::memcpy(s->printArea, next.data(), n);
    s->printData = s->printArea;
    s->printDataLength = static_cast<uint32_t>(n);
    s->printDataReady = 1;
    next.erase(0, n);
    if (next.empty()) c.pending.pop_front();
}

// The RU size byte of a BIND: mantissa (high nibble) times two to the
// exponent (low nibble); 0 means no limit.
uint32_t RuSize(uint8_t b) {
    if (b == 0) return 65535;
    return static_cast<uint32_t>(b >> 4) << (b & 0x0F);
}

void OnBind(Connection& c, std::string_view bind) {
    PRT_SESSION* s = c.session;
    s->bound = 1;
    s->bindChanged = 1;
    s->printState = 3;
    s->printStateChanged = 1;
    if (bind.size() > 14) s->connSettings.luType = static_cast<uint8_t>(bind[14]) == 3 ? 3 : 1;
    else s->connSettings.luType = 1;
    const uint32_t ru = bind.size() > 11 ? RuSize(static_cast<uint8_t>(bind[11])) : 256;
    s->connSettings.lu1BufferSize = ru < 256 ? 256 : ru;
    LogLine("bound LU" + std::to_string(s->connSettings.luType) + " RU " + std::to_string(s->connSettings.lu1BufferSize));
}

void OnUnbind(Connection& c) {
    PRT_SESSION* s = c.session;
    s->bound = 0;
    s->bindChanged = 1;
    s->printState = 0;
    s->printStateChanged = 1;
    LogLine("unbound");
}

// A request asking for an answer gets one: positive while the printer is
// ready, INTERVENTION-REQUIRED while it needs the operator.
void Answer(Connection& c, const uint8_t* header) {
    using namespace tnclient::tn3270e;
    const uint8_t type = header[0];
    if (type != DT_3270_DATA && type != DT_SCS_DATA) return;
    if (!c.client->HasFunction(FN_RESPONSES)) return;
    const uint8_t flag = header[2];
    const bool intervention = c.session->printerStatus == 8;
    if (flag == RF_NO_RESPONSE || (flag == RF_ERROR_RESPONSE && !intervention)) return;
    const uint16_t seq = static_cast<uint16_t>((header[3] << 8) | header[4]);
    if (intervention) {
        c.client->SendHeaderRecord(DT_RESPONSE, 0, RF_NEGATIVE_RESPONSE, seq, std::string(1, '\x01'));
        LogLine("sent negative response " + std::to_string(seq));
    } else {
        c.client->SendHeaderRecord(DT_RESPONSE, 0, RF_POSITIVE_RESPONSE, seq, std::string(1, '\x00'));
        LogLine("sent positive response " + std::to_string(seq));
    }
}

// Tells the program's window when the host has sent something; one message
// until the program asks for the update.
void Watch(Connection* c) {
    while (!c->stop) {
        if (c->posted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (dsnet::Readable(c->fd, 100) && c->window) {
            c->posted = true;
            PostMessageA(c->window, WM_DS_UPDATE, 0, 0);
        }
    }
}

int OpenTerm3270(PRT_SESSION* s) {
    PRT_CONNSETTINGS& cs = s->connSettings;
    char host[sizeof cs.host + 1] = "";
    std::memcpy(host, cs.host, sizeof cs.host);
    char device[sizeof cs.deviceName + 1] = "";
    std::memcpy(device, cs.deviceName, sizeof cs.deviceName);
    const std::string port = std::to_string(cs.port ? cs.port : 23);
    const int fd = dsnet::Connect(host, port);
    if (fd < 0) {
        LogLine(std::string("cannot connect to ") + host + " " + port);
        return 0;
    }

    auto c = std::make_unique<Connection>();
    Connection* conn = c.get();
    conn->session = s;
    conn->fd = fd;
    conn->window = gWindow;
    conn->lastStatus = s->printerStatus;
    tnclient::Settings settings;
    settings.terminalType = "IBM-3287-1";
    settings.tn3270e = cs.useTn3270e != 0;
    settings.deviceType = "IBM-3287-1";
    settings.deviceName = device;
    char associate[sizeof cs.associateName + 1] = "";
    std::memcpy(associate, cs.associateName, sizeof cs.associateName);
    settings.associateName = associate;
    using namespace tnclient::tn3270e;
    settings.functions = {static_cast<char>(FN_BIND_IMAGE), static_cast<char>(FN_DATA_STREAM_CTL),
                          static_cast<char>(FN_RESPONSES), static_cast<char>(FN_SCS_CTL_CODES)};
    tnclient::Client::Callbacks cb{
        [conn](std::string_view bytes) { SendAll(*conn, bytes); },
        [conn](std::string_view record) {
            // 3270 data for the print buffer; handed on as print data.
            conn->session->connSettings.luType = 3;
            conn->pending.emplace_back(record);
            Deliver(*conn);
        },
        [conn](uint8_t type, std::string_view data) {
            if (type == DT_SCS_DATA) {
                conn->pending.emplace_back(data);
                Deliver(*conn);
            } else if (type == DT_BIND_IMAGE) {
                OnBind(*conn, data);
            } else if (type == DT_UNBIND) {
                OnUnbind(*conn);
            } else if (type == DT_PRINT_EOJ) {
                conn->session->endOfJob = 1;
            }
        },
        [](const std::string& line) { LogLine(line); },
        [conn] {
            // Without BIND-IMAGE (or without TN3270E) the session is bound
            // as soon as it carries records.
            if (!conn->client->HasFunction(FN_BIND_IMAGE)) {
                conn->session->bound = 1;
                conn->session->bindChanged = 1;
                conn->session->printState = 3;
            }
        }};
    conn->client = std::make_unique<tnclient::Client>(settings, cb);
    conn->client->SetHeaderCallback([conn](const uint8_t* header, std::string_view) { Answer(*conn, header); });
    conn->watcher = std::thread(Watch, conn);
    gConnections[s] = std::move(c);
    return 1;
}

// Reads what the host has sent and runs it through the byte machine.
void Pump(PRT_SESSION* s) {
    auto it = gConnections.find(s);
    if (it == gConnections.end()) return;
    Connection& c = *it->second;
    c.posted = false;
    char buffer[16384];
    for (;;) {
        const long n = dsnet::Receive(c.fd, buffer, sizeof buffer);
        if (n > 0) {
            c.client->Receive(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        // The host went: the session is over.
        LogLine("host closed the connection");
        if (s->bound) OnUnbind(c);
        s->closeReason = 1;
        gConnections.erase(it);
        return;
    }
    Deliver(c);
}

}  // namespace

TVDS3270API int DSAttach(PRT_SESSION* s) {
    Log("DSAttach", s);
    if (!s) return 0;
    return TypeAllowed(s->connSettings.connType) ? 1 : 0;
}

TVDS3270API int DSDetach(PRT_SESSION* s) {
    Log("DSDetach", s);
    return 1;
}

TVDS3270API int DSPrepareConn(PRT_SESSION* s) {
    Log("DSPrepareConn", s);
    return 1;
}

TVDS3270API int DSSetTermHandle(PRT_SESSION* s, HWND window) {
    Log("DSSetTermHandle", s);
    gWindow = window;
    return 1;
}

TVDS3270API int DSOpenConn(PRT_SESSION* s) {
    Log("DSOpenConn", s);
    if (!s) return 0;
    if (s->connSettings.connType != 0) return 1;  // no network for the simulated types
    gConnections.erase(s);
    return OpenTerm3270(s);
}

TVDS3270API int DSCloseConn(PRT_SESSION* s) {
    Log("DSCloseConn", s);
    auto it = gConnections.find(s);
    if (it != gConnections.end()) {
        if (s->bound) OnUnbind(*it->second);
        gConnections.erase(it);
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
    auto it = s ? gConnections.find(s) : gConnections.end();
    if (it != gConnections.end()) {
        Connection& c = *it->second;
        // Ready again after an intervention: the host hears the error is gone.
        if (c.lastStatus == 8 && s->printerStatus == 1 && c.client->Tn3270eBound())
            c.client->SendHeaderRecord(tnclient::tn3270e::DT_REQUEST, 0, 0, 0, std::string(1, '\x00'));
        c.lastStatus = s->printerStatus;
    }
    return 1;
}

TVDS3270API int DSSendPrinterKey(PRT_SESSION* s, int) {
    Log("DSSendPrinterKey", s);
    return 1;
}

TVDS3270API int DSSetChange(PRT_SESSION* s) {
    Log("DSSetChange", s);
    return 1;
}

TVDS3270API int DSSetTransTable(PRT_SESSION* s, const uint8_t*, const uint8_t*, int, int) {
    Log("DSSetTransTable", s);
    return 1;
}

TVDS3270API int DSOpenLog(PRT_SESSION* s, int) {
    Log("DSOpenLog", s);
    return 1;
}

// Type 2 answers whether a coax CUT connection is open ("Coax" "CutOpen"
// in the library's file); the other records come back zeroed.
TVDS3270API int DSConnSpecial(PRT_CONNSETTINGS* settings, void* request) {
    if (!settings || !request) return 0;
    if (settings->connType == 2) {
        uint8_t* r = static_cast<uint8_t*>(request);
        std::memset(r, 0, 12);
        uint32_t cut = GetPrivateProfileIntA("Coax", "CutOpen", 0, IniPath().c_str()) ? 1 : 0;
        std::memcpy(r + 8, &cut, 4);
        return 1;
    }
    return 0;
}

// What the library was asked, one line per call.
TVDS3270API int DSGetCallLog(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(gLog.size());
    std::snprintf(buffer, static_cast<size_t>(size), "%s", gLog.c_str());
    return static_cast<int>(gLog.size());
}
