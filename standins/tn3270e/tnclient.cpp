/*
 * Turns a host's Telnet byte stream into whole block-mode records, answers its option requests and
 * sub-negotiations, and frames the records going out. Receive walks the bytes through a state
 * machine that hands them to Append and EndOfRecord, to Option, or to SubNegotiation and its
 * helpers. These set the flags from which CheckNegotiated reports, once, that records can flow.
 * They share bound_ as the switch for the record format: it is set when the TN3270E functions are
 * settled, and while it is on, records in both directions carry a 5-byte header.
 */
#include "tnclient.h"

#include <cstdio>

namespace tnclient {

using namespace telnet;

namespace {
const char* OptionName(uint8_t option) {
    switch (option) {
    case BINARY: return "BINARY";
    case TTYPE: return "TERMINAL-TYPE";
    case EOR: return "EOR";
    case NEW_ENVIRON: return "NEW-ENVIRON";
    case TN3270E: return "TN3270E";
    default: return nullptr;
    }
}

// An option without a name is logged by its number, so option 1 gives "1".
std::string OptionText(uint8_t option) {
    const char* name = OptionName(option);
    return name ? name : std::to_string(option);
}

// Puts a space before each name so that callers can append the result straight to a log line:
// codes 0 and 2 give " BIND-IMAGE RESPONSES", an empty list gives nothing.
std::string FunctionText(const std::string& functions) {
    static const char* const names[] = {"BIND-IMAGE", "DATA-STREAM-CTL", "RESPONSES", "SCS-CTL-CODES", "SYSREQ"};
    std::string out;
    for (char f : functions) {
        // Where char is signed, a code above 127 would be negative and pass the test below as an
        // index; as uint8_t it is printed as a number.
        const auto code = static_cast<uint8_t>(f);
        out += " ";
        out += code < 5 ? names[code] : std::to_string(code);
    }
    return out;
}

// The default stands for WONT, so pass just the four verbs; Receive stores no other byte in verb_.
const char* VerbName(uint8_t verb) {
    switch (verb) {
    case DO: return "DO";
    case DONT: return "DONT";
    case WILL: return "WILL";
    default: return "WONT";
    }
}
}  // namespace

// Sends nothing: the first bytes go out in answer to the host.
Client::Client(Settings settings, Callbacks callbacks) : s_(std::move(settings)), cb_(std::move(callbacks)) {}

void Client::Log(const std::string& line) {
    if (cb_.log) cb_.log(line);
}

void Client::Send(std::string_view bytes) {
    if (cb_.send) cb_.send(bytes);
}

void Client::Reply(uint8_t verb, uint8_t option) {
    const char reply[3] = {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
    Log(std::string("sent ") + VerbName(verb) + " " + OptionText(option));
    Send(std::string_view(reply, 3));
}

// The state lives in members, not in locals, so an IAC sequence, a sub-negotiation or a record may
// be split across calls at any byte.
void Client::Receive(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = data[i];
        switch (state_) {
        case State::Data:
            if (c == IAC) state_ = State::Iac;
            else Append(c);
            break;
        case State::Iac:
            // Data is the default way out; the verb and SB branches override it. Commands not
            // handled here are thus swallowed without leaving a byte in the record.
            state_ = State::Data;
            if (c == IAC) Append(c);
            else if (c == EOR_MARK) EndOfRecord();
            else if (c == DO || c == DONT || c == WILL || c == WONT) {
                verb_ = c;
                state_ = State::Verb;
            } else if (c == SB) {
                sb_.clear();
                state_ = State::Sb;
            }
            // Other commands (NOP, GA, AYT ...) carry nothing for a block terminal.
            break;
        case State::Verb:
            state_ = State::Data;
            Option(verb_, c);
            break;
        case State::Sb:
            // Beyond 4096 bytes the content is cut off, but reading goes on to the closing IAC SE,
            // so the excess does not spill into the record.
            if (c == IAC) state_ = State::SbIac;
            else if (sb_.size() < 4096) sb_.push_back(static_cast<char>(c));
            break;
        case State::SbIac:
            // IAC IAC inside a sub-negotiation stands for one data byte of 255.
            if (c == IAC) {
                if (sb_.size() < 4096) sb_.push_back(static_cast<char>(c));
                state_ = State::Sb;
            } else if (c == SE) {
                state_ = State::Data;
                SubNegotiation(sb_);
            } else {
                // A broken sub-negotiation: drop it and read on as data.
                state_ = State::Data;
            }
            break;
        }
    }
}

// DO and DONT speak of this side and are answered WILL or WONT; WILL and WONT speak of the host's
// side and are answered DO or DONT. So DO BINARY turns on binaryOut_, WILL BINARY binaryIn_.
void Client::Option(uint8_t verb, uint8_t option) {
    Log(std::string("received ") + VerbName(verb) + " " + OptionText(option));
    const bool ask = verb == DO || verb == DONT;
    const bool on = verb == DO || verb == WILL;
    bool accept = false;
    switch (option) {
    case BINARY:
    case EOR: accept = true; break;
    // Accepted for this side only: the client tells its terminal type but does not want the
    // host's.
    case TTYPE: accept = ask; break;
    case TN3270E: accept = ask && s_.tn3270e && !tn3270eRefused_; break;
    case NEW_ENVIRON: accept = ask && s_.newEnviron; break;
    default: accept = false; break;
    }
    if (!on) {
        // The host turns an option off: agree, as Telnet requires.
        if (option == BINARY) (ask ? binaryOut_ : binaryIn_) = false;
        if (option == EOR) (ask ? eorOut_ : eorIn_) = false;
        // Records after this are read and sent without the header again.
        if (option == TN3270E && ask) bound_ = false;
        Reply(ask ? WONT : DONT, option);
        return;
    }
    if (!accept) {
        Reply(ask ? WONT : DONT, option);
        return;
    }
    bool* flag = option == BINARY ? (ask ? &binaryOut_ : &binaryIn_)
                 : option == EOR  ? (ask ? &eorOut_ : &eorIn_)
                                  : nullptr;
    if (flag != nullptr) {
        if (*flag) return;  // already on: no answer, so no loop
        *flag = true;
    }
    Reply(ask ? WILL : DO, option);
    // Comes after the reply, so the host has its answer before the negotiated callback can send a
    // record.
    CheckNegotiated();
}

// The first byte names the option; the TN3270E and NEW-ENVIRON helpers get the rest without it.
void Client::SubNegotiation(const std::string& sb) {
    if (sb.empty()) return;
    const uint8_t option = static_cast<uint8_t>(sb[0]);
    if (option == TTYPE && sb.size() >= 2 && sb[1] == 1) {  // SEND
        std::string reply = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(TTYPE), 0};
        reply += s_.terminalType;
        reply += {static_cast<char>(IAC), static_cast<char>(SE)};
        Log("sent TERMINAL-TYPE IS " + s_.terminalType);
        Send(reply);
        // One of the conditions for a session without TN3270E; the four BINARY and EOR flags are
        // the others.
        ttypeSent_ = true;
        CheckNegotiated();
    } else if (option == TN3270E) {
        Tn3270eSub(sb.substr(1));
    } else if (option == NEW_ENVIRON) {
        NewEnvironSub(sb.substr(1));
    }
}

// The usual course is SEND DEVICE-TYPE, answered with a request; DEVICE-TYPE IS, answered with
// FUNCTIONS REQUEST; then FUNCTIONS IS, or a counter-proposal, which binds the session. Each step
// is triggered by the host's message alone, and a message of another form is ignored.
void Client::Tn3270eSub(const std::string& sb) {
    using namespace tn3270e;
    // Doubles a 255 in the body, while the framing IAC bytes are added outside the loop and stay
    // single.
    auto sendSb = [this](const std::string& body) {
        std::string out = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(TN3270E)};
        for (char c : body) {
            out.push_back(c);
            if (static_cast<uint8_t>(c) == IAC) out.push_back(c);
        }
        out += {static_cast<char>(IAC), static_cast<char>(SE)};
        Send(out);
    };
    if (sb.size() >= 2 && sb[0] == SEND && sb[1] == DEVICE_TYPE) {
        std::string body = {static_cast<char>(DEVICE_TYPE), static_cast<char>(REQUEST)};
        body += s_.deviceType;
        std::string how;
        // CONNECT wins over ASSOCIATE; the request carries one of the names or none.
        if (!s_.deviceName.empty()) {
            body.push_back(static_cast<char>(CONNECT));
            body += s_.deviceName;
            how = " CONNECT " + s_.deviceName;
        } else if (!s_.associateName.empty()) {
            body.push_back(static_cast<char>(ASSOCIATE));
            body += s_.associateName;
            how = " ASSOCIATE " + s_.associateName;
        }
        Log("sent DEVICE-TYPE REQUEST " + s_.deviceType + how);
        sendSb(body);
    } else if (sb.size() >= 2 && sb[0] == DEVICE_TYPE && sb[1] == IS) {
        std::string rest = sb.substr(2);
        // The CONNECT byte (1) parts the type from the name: "IBM-3278-2-E", 1, "LU1" gives both.
        // Without it, substr up to npos takes everything as the type and the name stays empty.
        size_t connect = rest.find(static_cast<char>(CONNECT));
        boundType_ = rest.substr(0, connect);
        boundName_ = connect == std::string::npos ? "" : rest.substr(connect + 1);
        Log("received DEVICE-TYPE IS " + boundType_ + (boundName_.empty() ? "" : " CONNECT " + boundName_));
        // Without functions asked for: plain 3270 data behind the header.
        Log("sent FUNCTIONS REQUEST" + FunctionText(s_.functions));
        sendSb(std::string{static_cast<char>(FUNCTIONS), static_cast<char>(REQUEST)} + s_.functions);
    } else if (sb.size() >= 2 && sb[0] == DEVICE_TYPE && sb[1] == REJECT) {
        // The host will not have this device: go on as plain TN3270 (a
        // printer reads the reason and gives up instead).
        rejectReason_ = sb.size() >= 4 && sb[2] == REASON ? static_cast<uint8_t>(sb[3]) : 255;
        Log("received DEVICE-TYPE REJECT REASON " + std::to_string(rejectReason_));
        // Not cleared again, so Option turns down later offers of TN3270E on this client.
        tn3270eRefused_ = true;
        bound_ = false;
        Reply(WONT, TN3270E);
    } else if (sb.size() >= 2 && sb[0] == FUNCTIONS && sb[1] == REQUEST) {
        // The host proposes functions: take those of them that were asked
        // for (a host may only narrow the list), none when none were.
        std::string agreed;
        // Keeps the host's order and drops repeats: asked for 0 1 2 3 and offered 0 2 3 4, the
        // result is 0 2 3.
        for (char f : sb.substr(2))
            if (s_.functions.find(f) != std::string::npos && agreed.find(f) == std::string::npos) agreed.push_back(f);
        agreed_ = agreed;
        Log("received FUNCTIONS REQUEST; sent FUNCTIONS IS" + FunctionText(agreed));
        sendSb(std::string{static_cast<char>(FUNCTIONS), static_cast<char>(IS)} + agreed);
        bound_ = true;
        CheckNegotiated();
    } else if (sb.size() >= 2 && sb[0] == FUNCTIONS && sb[1] == IS) {
        // The same filter as for a proposal, so HasFunction is never true for a function that was
        // not asked for.
        std::string agreed;
        for (char f : sb.substr(2))
            if (s_.functions.find(f) != std::string::npos && agreed.find(f) == std::string::npos) agreed.push_back(f);
        agreed_ = agreed;
        Log("received FUNCTIONS IS" + FunctionText(agreed));
        bound_ = true;
        CheckNegotiated();
    }
}

// With an empty device name the answer still goes out, as an IS without variables, so the host is
// not left waiting.
void Client::NewEnvironSub(const std::string& sb) {
    // SEND [VAR|USERVAR name]...: answer the device name, whatever was asked.
    if (sb.empty() || sb[0] != 1) return;
    std::string out = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(NEW_ENVIRON), 0};
    if (!s_.devName.empty()) {
        out += {3};  // USERVAR
        out += "DEVNAME";
        out += {1};  // VALUE
        out += s_.devName;
    }
    out += {static_cast<char>(IAC), static_cast<char>(SE)};
    Log("sent NEW-ENVIRON IS" + (s_.devName.empty() ? std::string() : " DEVNAME " + s_.devName));
    Send(out);
}

// negotiated_ is set before the callback and not reset, so the callback runs at most once for a
// client, even if TN3270E is turned off later.
void Client::CheckNegotiated() {
    if (negotiated_) return;
    bool ready = bound_ || (binaryIn_ && binaryOut_ && eorIn_ && eorOut_ && ttypeSent_);
    if (!ready) return;
    negotiated_ = true;
    Log(bound_ ? "negotiated TN3270E" : "negotiated");
    if (cb_.negotiated) cb_.negotiated();
}

// A record of exactly kMaxRecord bytes still fits. The next byte frees what was gathered and sets
// overlong_, which discards the rest until EndOfRecord clears it.
void Client::Append(uint8_t c) {
    if (record_.size() >= kMaxRecord) {
        overlong_ = true;
        record_.clear();
    }
    if (!overlong_) record_.push_back(static_cast<char>(c));
}

void Client::EndOfRecord() {
    std::string rec;
    // Emptying record_ first means the next record starts clean on every way out of this method.
    rec.swap(record_);
    if (overlong_) {
        overlong_ = false;
        Log("record longer than " + std::to_string(kMaxRecord) + " bytes dropped");
        return;
    }
    if (bound_) {
        if (rec.size() < 5) return;  // no room for the header: not a record
        const uint8_t type = static_cast<uint8_t>(rec[0]);
        // A view into rec, so the callbacks must copy what they want to keep after they return.
        std::string_view data(rec.data() + 5, rec.size() - 5);
        if (header_) header_(reinterpret_cast<const uint8_t*>(rec.data()), data);
        if (type == tn3270e::DT_3270_DATA) {
            if (cb_.record) cb_.record(data);
        } else if (cb_.other) {
            cb_.other(type, data);
        }
        return;
    }
    // Unbound, the record is passed on whole, even when it is empty.
    if (cb_.record) cb_.record(rec);
}

// The data type and the sequence number go out only when bound; otherwise the record is just
// escaped and closed with IAC EOR.
void Client::SendRecord(std::string_view record, uint8_t dataType) {
    std::string out;
    out.reserve(record.size() + 16);
    // Header bytes need the doubling as well: sequence 255 goes out as 00 FF FF.
    auto put = [&out](char c) {
        out.push_back(c);
        if (static_cast<uint8_t>(c) == IAC) out.push_back(c);
    };
    if (bound_) {
        put(static_cast<char>(dataType));
        put(0);  // request flag
        put(0);  // response flag: no response asked for
        put(static_cast<char>(sequence_ >> 8));
        put(static_cast<char>(sequence_ & 0xFF));
        // Wraps from 65535 to 0 by its 16-bit type.
        ++sequence_;
    }
    for (char c : record) put(c);
    out.push_back(static_cast<char>(IAC));
    out.push_back(static_cast<char>(EOR_MARK));
    Send(out);
}

// Writes the header whether bound or not and leaves sequence_ alone, so answering a request does
// not disturb the numbering of SendRecord.
void Client::SendHeaderRecord(uint8_t dataType, uint8_t requestFlag, uint8_t responseFlag, uint16_t sequence,
                              std::string_view record) {
    std::string out;
    out.reserve(record.size() + 16);
    auto put = [&out](char c) {
        out.push_back(c);
        if (static_cast<uint8_t>(c) == IAC) out.push_back(c);
    };
    const char header[5] = {static_cast<char>(dataType), static_cast<char>(requestFlag),
                            static_cast<char>(responseFlag), static_cast<char>(sequence >> 8),
                            static_cast<char>(sequence & 0xFF)};
    for (char c : header) put(c);
    for (char c : record) put(c);
    out.push_back(static_cast<char>(IAC));
    out.push_back(static_cast<char>(EOR_MARK));
    Send(out);
}

}  // namespace tnclient
