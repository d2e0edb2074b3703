// Mode texts of transfer requests come from scripts: any bytes, both
// directions.
#include "transfer_mode.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool receive : {false, true}) {
        tvasciiapi::TransferOptions options;
        tvasciiapi::ParseTransferMode(text.c_str(), receive, &options, nullptr);
    }
    return 0;
}
