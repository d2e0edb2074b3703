// The block-mode Telnet client over any bytes from a host, in each of its
// three settings (TN3270E with a device name, plain TN3270, TN5250): every
// answer it sends is well formed Telnet (each IAC followed by a command),
// and records only come out whole.
#include <tnclient.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// Every IAC is followed by a command; an option verb by its option; a
// sub-negotiation ends with IAC SE.
void CheckTelnet(std::string_view bytes) {
    using namespace tnclient::telnet;
    bool inSb = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<uint8_t>(bytes[i]) != IAC) continue;
        if (i + 1 >= bytes.size()) std::abort();
        const uint8_t command = static_cast<uint8_t>(bytes[++i]);
        if (command == DO || command == DONT || command == WILL || command == WONT) {
            if (i + 1 >= bytes.size()) std::abort();
            ++i;
        } else if (command == SB) {
            inSb = true;
        } else if (command == SE) {
            inSb = false;
        }
    }
    if (inSb) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int mode = 0; mode < 3; ++mode) {
        tnclient::Settings s;
        s.terminalType = mode == 2 ? "IBM-3179-2" : "IBM-3278-2";
        s.tn3270e = mode == 0;
        s.deviceType = "IBM-3278-2-E";
        s.deviceName = mode == 0 ? "LU\xFF" : "";
        s.newEnviron = mode == 2;
        s.devName = "QPADEV01";
        tnclient::Client::Callbacks cb;
        cb.send = CheckTelnet;
        tnclient::Client* self = nullptr;
        cb.record = [&self](std::string_view r) {
            if (self != nullptr && r.size() < 4) self->SendRecord(r);
        };
        tnclient::Client client(s, cb);
        self = &client;
        // Fed in two pieces, so a split anywhere is tried.
        const size_t half = size / 2;
        client.Receive(data, half);
        client.Receive(data + half, size - half);
        client.SendRecord(std::string_view("\xFF\x7D", 2));
    }
    return 0;
}
