// libFuzzer target: the run path against the per-character path. The same
// host bytes go to one VT100/TTY emulator byte by byte and to another in
// blocks whose sizes the input picks; any difference in cells, cursor,
// modes, answers or display operations (DOP_NOP apart) aborts. The first
// byte picks the screen and settings, the next four the block sizes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/neighbours/settings.h"
#include "doubles/feedcompare.h"
#include "doubles/neighbours_double.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 8192) return 0;
    const uint8_t shape = data[0];
    emutest::FEEDSHAPE feed;
    static constexpr int kRows[] = {24, 25, 36, 48};
    feed.type = (shape & 0x40) ? "TTY" : "VT100";
    feed.rows = kRows[(shape >> 2) & 3];
    feed.columns = (shape & 0x20) ? 132 : 80;
    feed.setup = [shape] {
        emutest::SetOptions(((shape & 0x10) ? 0 : TNOPT_LINE_WRAP) | ((shape & 0x20) ? TNOPT_132_COLUMNS : 0));
        emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, shape & 1);
        emutest::SetIntSetting(EMUSET_FULL_8BIT, (shape >> 1) & 1);
        emutest::SetFaceKind((shape >> 7) & 1);
    };
    const std::vector<size_t> blocks = {data[1] + 1u, data[2] % 16 + 1u, data[3] * 4u + 1u, data[4] % 3 + 1u};
    const std::string bytes(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string difference = emutest::CompareFeeds(feed, bytes, blocks);
    if (!difference.empty()) {
        std::fprintf(stderr, "run path differs: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
