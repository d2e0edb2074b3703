// The 3270 display over any host records: the first byte picks the model,
// the rest is split into records at every 0xFF 0xEF pair (as Telnet ends
// them), and after each record a few keys are pressed. Nothing may read or
// write outside the buffer, whatever the addresses and lengths say.
#include "ds3270.h"
#include "records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    hosteng::Ds3270 ds;
    ds.Reset(2 + data[0] % 4, data[0] & 0x80 ? 273 : 37);
    std::vector<std::string> replies, sent;
    hosttest::ForEachRecord(data + 1, size - 1, [&](const std::string& record) {
        ds.HostRecord(record, replies);
        hosteng::KeyEvent keys[6];
        keys[0].ch = 'a';
        keys[1].kind = hosteng::KeyKind::Insert;
        keys[2].ch = 'b';
        keys[3].kind = hosteng::KeyKind::Tab;
        keys[4].kind = hosteng::KeyKind::Delete;
        keys[5].kind = hosteng::KeyKind::Enter;
        for (const hosteng::KeyEvent& k : keys) ds.Key(k, sent);
        for (int r = 0; r < ds.Rows(); ++r) (void)ds.RowText(r);
        (void)ds.OperatorLine();
    });
    return 0;
}
