// The 5250 display over any host records, split at 0xFF 0xEF pairs; each
// record is tried with and without a header of its own, and a few keys
// follow. Rows, columns, lengths and field sizes may say anything.
#include "ds5250.h"
#include "records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hosteng::Ds5250 ds;
    std::vector<std::string> replies, sent;
    hosttest::ForEachRecord(data, size, [&](const std::string& record) {
        ds.HostRecord(record, replies);
        ds.HostRecord(hosteng::Ds5250::Header(record.size(), 3) + record, replies);
        hosteng::KeyEvent keys[5];
        keys[0].ch = 'a';
        keys[1].kind = hosteng::KeyKind::FieldExit;
        keys[2].kind = hosteng::KeyKind::Backspace;
        keys[3].kind = hosteng::KeyKind::Reset;
        keys[4].kind = hosteng::KeyKind::Enter;
        for (const hosteng::KeyEvent& k : keys) ds.Key(k, sent);
        for (int r = 0; r < ds.Rows(); ++r) (void)ds.RowText(r);
    });
    return 0;
}
