// The Telnet layer on a connection: the receive machine fed from the raw
// receive buffer, its answers through the write core, and the commands
// callers send.
#include "records.h"

#include <vector>

namespace connapi {

namespace {

// Joins the Telnet machine to a connection record. RecordLink gives the machine the record's
// flags, callbacks, log and write path; the option state lives in the record, so a machine can be
// built afresh for each call. Received bytes pass through TelnetReceive, and the exported commands
// go through OnTelnet, which finds and guards the record first.
class RecordLink final : public TelnetLink {
public:
    explicit RecordLink(ControlBlock* r) : r_(r), p_(r->proto.get()) {}
    WORD ConnectionFlags() const override { return r_->flags; }
    WORD SocketFlags() const override { return p_->socketFlags; }
    void Send(std::span<const BYTE> bytes) override {
        int n = static_cast<int>(bytes.size());
        // Not escaped, because these bytes already contain their IACs as commands; doubling them
        // would turn them into data.
        WriteData(r_, bytes.data(), &n, false);
    }
    void Post(WORD event) override { PostEvent(r_, event); }
    void Log(const std::string& line) override { LogLine(r_, line); }
    bool HasTermType() const override { return p_->termType != nullptr; }
    void TermType(char* name, DWORD request) override { p_->termType(p_->user, name, request); }
    bool HasWindowSize() const override { return p_->winSize != nullptr; }
    void WindowSize(int* columnsRows) override { p_->winSize(p_->user, columnsRows); }

private:
    ControlBlock* r_;
    ProtocolBlock* p_;
};

// Runs fn with a machine on the record, or returns unknown when the id is not a live socket
// connection. The guard holds back a close the owner asks for while fn runs.
template <typename Fn>
int OnTelnet(DWORD id, int unknown, Fn fn) {
    ControlBlock* r = FindByID(id);
    if (!r || r->type != CONN_TYPE_SOCKET) return unknown;
    RecordGuard guard(r);
    RecordLink link(r);
    TelnetMachine machine(r->proto->options, link);
    return fn(r, machine);
}

int SendCommand(DWORD id, BYTE command, UINT textId) {
    return OnTelnet(id, 3, [&](ControlBlock*, TelnetMachine& m) {
        m.LogCommand(textId);
        m.SendCommand(command);
        return 0;
    });
}

}  // namespace

int TelnetReceive(ControlBlock* r, const BYTE* in, int count, BYTE* out) {
    RecordLink link(r);
    TelnetMachine machine(r->proto->options, link);
    return static_cast<int>(machine.Receive(std::span<const BYTE>(in, static_cast<std::size_t>(count)), out));
}

}  // namespace connapi

using namespace connapi;

int CONNTelnetCmdAYT(DWORD id) { return SendCommand(id, kAYT, 1604); }
int CONNTelnetCmdBreak(DWORD id) { return SendCommand(id, kBRK, 1605); }
// Abort Output is IAC AO; IAC DM is only the answer to one received.
int CONNTelnetCmdAO(DWORD id) { return SendCommand(id, kAO, 1606); }

// Sends the three bytes directly, past SendNegotiation: no event is posted and held answers do not
// stop it. Option state stays unchanged, and count grows only when the bytes were handed to the
// write.
int CONNTelnetCmdCmd(DWORD id, BYTE first, BYTE second, DWORD* count) {
    return OnTelnet(id, 3, [&](ControlBlock* r, TelnetMachine& m) {
        if (r->flags & CONNF_LOG) m.LogNegotiation(false, first, second);
        if (!(r->flags & CONNF_TELNET_QUIET)) {
            const BYTE bytes[] = {kIAC, first, second};
            int n = 3;
            WriteData(r, bytes, &n, false);
            if (count) ++*count;
        }
        return 0;
    });
}

// Takes the machine's usual path, so it posts an event, and with answers held it sends nothing.
int CONNTelnetCmdCommand(DWORD id, BYTE verb, BYTE option) {
    return OnTelnet(id, 3, [&](ControlBlock*, TelnetMachine& m) {
        m.SendNegotiation(verb, option);
        return 0;
    });
}

int CONNTelnetCmdTransmitBinary(DWORD id, int ourSide, int on) {
    return OnTelnet(id, 3, [&](ControlBlock*, TelnetMachine& m) { return m.TransmitBinary(ourSide != 0, on != 0); });
}

int CONNTelnetCmdWindowSize(DWORD id) {
    return OnTelnet(id, 3, [&](ControlBlock* r, TelnetMachine& m) {
        // The size is sent only once our side has agreed to the option; otherwise 1 is returned.
        if (!(r->proto->options.windowSize & kOurs)) return 1;
        m.SendWindowSize();
        return 0;
    });
}

// Packs the option state into bits: host echo with go-ahead suppressed on both sides gives 0x02 +
// 0x04 + 0x08 = 0x0E. An unknown id gives 0, the same as no option on.
DWORD CONNTelnetState(DWORD id) {
    ControlBlock* r = FindByID(id);
    if (!r || r->type != CONN_TYPE_SOCKET) return 0;
    const TelnetOptions& o = r->proto->options;
    DWORD state = 0;
    if (o.echo & kHosts) state |= 0x02;
    if (o.suppressGoAhead & kOurs) state |= 0x04;
    if (o.suppressGoAhead & kHosts) state |= 0x08;
    if (o.endOfRecord & kOurs) state |= 0x10;
    if (o.endOfRecord & kHosts) state |= 0x20;
    if (o.binary & kOurs) state |= 0x40;
    if (o.binary & kHosts) state |= 0x80;
    return state;
}
