// The FTP text type: a file sent in chunks of any size and read back in
// blocks of any size gives the file again, byte for byte.
#include "ftp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The first two bytes pick the chunk sizes and the rest is the file, which may be empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Gives 2 to 62: a line end is two bytes on the wire, CR LF, so one must fit.
    const int outChunk = 2 + data[0] % 61;
    const int inBlock = 1 + data[1] % 53;
    const BYTE* file = data + 2;
    const int length = static_cast<int>(size - 2);
    std::string wire;
    BYTE last = 0;
    std::vector<BYTE> out(static_cast<std::size_t>(outChunk));
    for (int at = 0; at < length;) {
        int taken = 0;
        int n = ftp::EncodeText(file + at, length - at, out.data(), outChunk, &last, &taken);
        // Without progress `at` would stay put and the loop never end.
        if (taken <= 0) std::abort();
        wire.append(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
        at += taken;
    }
    std::string back;
    // Decoding starts a new stream, so the encoder's last byte must not leak in.
    last = 0;
    // No spare room: n bytes may decode to at most n.
    std::vector<BYTE> block(static_cast<std::size_t>(inBlock));
    for (std::size_t at = 0; at < wire.size(); at += static_cast<std::size_t>(inBlock)) {
        // Ten wire bytes in blocks of 4 arrive as 4, 4 and 2.
        int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(inBlock), wire.size() - at));
        int m = ftp::DecodeText(reinterpret_cast<const BYTE*>(wire.data() + at), n, block.data(), &last);
        back.append(reinterpret_cast<char*>(block.data()), static_cast<std::size_t>(m));
    }
    if (back != std::string(reinterpret_cast<const char*>(file), static_cast<std::size_t>(length)))
        std::abort();
    return 0;
}
