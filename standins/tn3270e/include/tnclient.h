// The client side of Telnet for block-mode hosts: TN3270 (RFC 1576), TN3270E
// (RFC 2355) and TN5250 (RFC 1205/2877). Bytes from the host go in, whole
// records (without the TN3270E header and IAC EOR) come out; records to the
// host go in and leave escaped and framed. It knows nothing of sockets: the
// caller sends what it is handed. Shared by the terminal engines and the
// 3270 printer's data-stream library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tnclient {

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, EOR_MARK = 239;
constexpr uint8_t BINARY = 0, TTYPE = 24, EOR = 25, NEW_ENVIRON = 39, TN3270E = 40;
}  // namespace telnet

// TN3270E sub-negotiation and header values.
namespace tn3270e {
constexpr uint8_t ASSOCIATE = 0, CONNECT = 1, DEVICE_TYPE = 2, FUNCTIONS = 3, IS = 4, REASON = 5, REJECT = 6,
                  REQUEST = 7, SEND = 8;
// Data types of the 5-byte header.
// FUNCTIONS codes.
constexpr uint8_t FN_BIND_IMAGE = 0, FN_DATA_STREAM_CTL = 1, FN_RESPONSES = 2, FN_SCS_CTL_CODES = 3, FN_SYSREQ = 4;
// Response flags of the header (host requests) and of a RESPONSE record.
constexpr uint8_t RF_NO_RESPONSE = 0, RF_ERROR_RESPONSE = 1, RF_ALWAYS_RESPONSE = 2;
constexpr uint8_t RF_POSITIVE_RESPONSE = 0, RF_NEGATIVE_RESPONSE = 1;
// REASON codes of a DEVICE-TYPE REJECT.
constexpr uint8_t RS_CONN_PARTNER = 0, RS_DEVICE_IN_USE = 1, RS_INV_ASSOCIATE = 2, RS_INV_NAME = 3,
                  RS_INV_DEVICE_TYPE = 4, RS_TYPE_NAME_ERROR = 5, RS_UNKNOWN_ERROR = 6, RS_UNSUPPORTED_REQ = 7;
constexpr uint8_t DT_3270_DATA = 0, DT_SCS_DATA = 1, DT_RESPONSE = 2, DT_BIND_IMAGE = 3, DT_UNBIND = 4,
                  DT_NVT_DATA = 5, DT_REQUEST = 6, DT_SSCP_LU_DATA = 7, DT_PRINT_EOJ = 8;
}  // namespace tn3270e

struct Settings {
    // TERMINAL-TYPE answer ("IBM-3278-2", "IBM-3179-2").
    std::string terminalType;
    // TN3270E: accepted when offered; the device type asked for
    // ("IBM-3278-2-E") and the device name to CONNECT (empty: none).
    bool tn3270e = false;
    std::string deviceType;
    std::string deviceName;
    // A printer may instead ASSOCIATE with a terminal's device name (used
    // when deviceName is empty).
    std::string associateName;
    // TN3270E functions asked for (FN_ codes, e.g. a printer's BIND-IMAGE,
    // DATA-STREAM-CTL, RESPONSES, SCS-CTL-CODES); empty: none.
    std::string functions;
    // TN5250: NEW-ENVIRON answered with USERVAR DEVNAME (when not empty).
    bool newEnviron = false;
    std::string devName;
};

class Client {
public:
    struct Callbacks {
        std::function<void(std::string_view bytes)> send;        // to the host
        std::function<void(std::string_view record)> record;     // a 3270/5250 record from the host
        std::function<void(uint8_t dataType, std::string_view data)> other;  // TN3270E records of other types
        std::function<void(const std::string& line)> log;        // negotiation steps, for the logs
        std::function<void()> negotiated;                       // once the session can carry records
    };

    Client(Settings settings, Callbacks callbacks);

    // Every TN3270E record with its 5-byte header, before `record` or
    // `other` sees its data (a printer answers requests from it).
    using HeaderCallback = std::function<void(const uint8_t* header, std::string_view data)>;
    void SetHeaderCallback(HeaderCallback callback) { header_ = std::move(callback); }

    void Receive(const uint8_t* data, size_t length);
    void Receive(std::string_view data) { Receive(reinterpret_cast<const uint8_t*>(data.data()), data.size()); }
    // Frames one record (TN3270E header when bound, IAC doubled, IAC EOR).
    void SendRecord(std::string_view record, uint8_t dataType = tn3270e::DT_3270_DATA);
    // Frames one record behind a header of the caller's (a RESPONSE carries
    // the sequence number of the request it answers).
    void SendHeaderRecord(uint8_t dataType, uint8_t requestFlag, uint8_t responseFlag, uint16_t sequence,
                          std::string_view record);
    // The functions the host agreed to.
    const std::string& AgreedFunctions() const { return agreed_; }
    bool HasFunction(uint8_t function) const { return agreed_.find(static_cast<char>(function)) != std::string::npos; }

    // The longest record taken; a longer one is dropped whole (logged), so
    // a host that never ends its record cannot use up the memory.
    static constexpr size_t kMaxRecord = 1 << 20;

    bool Tn3270eBound() const { return bound_; }
    bool Negotiated() const { return negotiated_; }
    const std::string& BoundDeviceType() const { return boundType_; }
    const std::string& BoundDeviceName() const { return boundName_; }
    // The REASON code of the host's DEVICE-TYPE REJECT (RS_ codes), -1 while
    // none came; 255 when the reject gave no reason.
    int RejectReason() const { return rejectReason_; }

private:
    enum class State { Data, Iac, Verb, Sb, SbIac };
    void Option(uint8_t verb, uint8_t option);
    void SubNegotiation(const std::string& sb);
    void Tn3270eSub(const std::string& sb);
    void NewEnvironSub(const std::string& sb);
    void EndOfRecord();
    void Append(uint8_t c);
    void Reply(uint8_t verb, uint8_t option);
    void Send(std::string_view bytes);
    void Log(const std::string& line);
    void CheckNegotiated();

    Settings s_;
    Callbacks cb_;
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::string record_;
    bool overlong_ = false;
    std::string sb_;
    bool bound_ = false;
    bool tn3270eRefused_ = false;
    bool negotiated_ = false;
    bool binaryIn_ = false, binaryOut_ = false, eorIn_ = false, eorOut_ = false, ttypeSent_ = false;
    std::string boundType_, boundName_;
    uint16_t sequence_ = 0;
    int rejectReason_ = -1;
    std::string agreed_;
    HeaderCallback header_;
};

}  // namespace tnclient
