// Makes the printer's double-byte tables from the system's iconv: for each
// host pair in the table's order, the PC double-byte code (first byte in the
// low half of a little-endian 16-bit entry), 0 where nothing maps.
//
//   tvtblgen OUTPUT FROM TO ENTRIES FIRST PER_ROW
//
// Entry e stands for the pair (FIRST + e / PER_ROW, 0x40 + e % PER_ROW).
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The PC code of one host pair, 0 when it has none or is not double-byte.
unsigned Convert(iconv_t cd, unsigned char first, unsigned char second) {
    // The host's shift-out and shift-in around the pair.
    char in[4] = {0x0E, static_cast<char>(first), static_cast<char>(second), 0x0F};
    char out[16];
    char* ip = in;
    char* op = out;
    size_t il = sizeof in, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1)) return 0;
    iconv(cd, nullptr, nullptr, &op, &ol);
    if (op - out != 2) return 0;
    return static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s OUTPUT FROM TO ENTRIES FIRST PER_ROW\n", argv[0]);
        return 2;
    }
    const char* output = argv[1];
    long entries = std::strtol(argv[4], nullptr, 0);
    long first = std::strtol(argv[5], nullptr, 0);
    long perRow = std::strtol(argv[6], nullptr, 0);
    if (entries <= 0 || entries > 65536 || first < 0 || first > 0xFF || perRow <= 0 || perRow > 192) {
        std::fprintf(stderr, "tvtblgen: bad table shape\n");
        return 2;
    }
    iconv_t cd = iconv_open(argv[3], argv[2]);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "tvtblgen: iconv has no %s to %s: %s\n", argv[2], argv[3], std::strerror(errno));
        return 1;
    }
    std::vector<unsigned char> table(static_cast<size_t>(entries) * 2, 0);
    long mapped = 0;
    for (long e = 0; e < entries; ++e) {
        long a = first + e / perRow, b = 0x40 + e % perRow;
        if (a > 0xFF || b > 0xFF) continue;
        unsigned code = Convert(cd, static_cast<unsigned char>(a), static_cast<unsigned char>(b));
        table[2 * e] = static_cast<unsigned char>(code & 0xFF);
        table[2 * e + 1] = static_cast<unsigned char>(code >> 8);
        mapped += code != 0;
    }
    iconv_close(cd);
    std::FILE* f = std::fopen(output, "wb");
    if (!f || std::fwrite(table.data(), 1, table.size(), f) != table.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tvtblgen: cannot write %s\n", output);
        return 1;
    }
    std::printf("%s: %ld of %ld entries mapped\n", output, mapped, entries);
    return 0;
}
