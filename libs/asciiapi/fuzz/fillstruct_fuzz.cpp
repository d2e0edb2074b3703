// A transfer block reaches the terminal from any process: arbitrary bytes
// behind a size word. The receiving copy holds the size word's bytes,
// zero past what was sent, as tvipc hands it over.
#include <tvasciiapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t word;
    std::memcpy(&word, data, 4);
    word = std::min<std::uint32_t>(word, 1u << 20);
    std::vector<std::uint8_t> block(std::max<std::size_t>({size, word, 16384}), 0);
    std::memcpy(block.data(), data, size);
    std::memcpy(block.data(), &word, 4);
    // Room for any transfer handle, zero-filled as a fresh one.
    alignas(16) static std::uint8_t handle[64 * 1024];
    std::memset(handle, 0, sizeof handle);
    ATAPIAFTFillStruct(handle, block.data());
    return 0;
}
