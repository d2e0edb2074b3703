// Parses arbitrary bytes as a hive file; whatever parses must write back to
// text that parses to the same text again.
#include "kernel/registry_tree.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::kernel::registry;
    RegNode root;
    std::string error;
    if (!ParseHive(std::string_view(reinterpret_cast<const char*>(data), size), root, error)) return 0;
    const std::string text = SerializeHive(root);
    RegNode again;
    if (!ParseHive(text, again, error) || SerializeHive(again) != text) std::abort();
    return 0;
}
