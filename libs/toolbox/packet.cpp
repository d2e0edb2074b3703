// Hex-dump lines of raw traffic for the trace and log features.
#include "toolbox_internal.h"

#include <cstring>

namespace {

// Turns raw bytes into text lines of up to 16, with hex pairs on the left and printable characters
// on the right. When the buffer fills before the data ends, the result points at the first byte
// not yet converted, so a caller can continue from there.
constexpr int kLineBudget = 72;
constexpr int kBytesPerLine = 16;
constexpr int kCharColumn = 51;  // with the direction mark
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

LPCSTR WINAPI TV_PacketConvert(int kind, LPCSTR data, int count, int* converted, LPSTR out, int outSize,
                               int mode) {
    if (count < 0) count = 0;
    if (!out || outSize < kLineBudget || !data) {
        if (converted) *converted = count;
        return nullptr;
    }
    // These blanks become the gaps between hex pairs and the padding after a short last line; the
    // loop fills in the rest.
    std::memset(out, ' ', static_cast<size_t>(outSize));
    const auto* bytes = reinterpret_cast<const BYTE*>(data);
    const int markWidth = (kind == 1 || kind == 2) ? 1 : 0;
    const int charColumn = kCharColumn - 1 + markWidth;
    int budget = outSize;
    int done = 0;
    char* line = out;
    // A line needs at most 51 + 16 + 2 = 69 characters but is charged 72, which leaves room for
    // the terminator. With outSize 150 two lines fit, or 32 bytes.
    while (budget >= kLineBudget && done < count) {
        int n = count - done < kBytesPerLine ? count - done : kBytesPerLine;
        if (markWidth) line[0] = kind == 1 ? '<' : '>';
        int end = charColumn;
        if (mode == 0 || mode == 1) {
            for (int i = 0; i < n; ++i) {
                BYTE b = bytes[done + i];
                line[markWidth + i * 3] = kHex[b >> 4];
                line[markWidth + i * 3 + 1] = kHex[b & 0x0F];
            }
        }
        if (mode == 0) {
            for (int i = 0; i < n; ++i) {
                BYTE b = bytes[done + i];
                line[charColumn + i] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
            }
            end = charColumn + n;
        }
        line[end] = '\r';
        line[end + 1] = '\n';
        line += end + 2;
        done += n;
        budget -= kLineBudget;
    }
    *line = '\0';
    if (converted) *converted = done;
    return done < count ? data + done : nullptr;
}
