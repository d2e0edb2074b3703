// The blob of a module's resources and the C++ source that carries it.
#include "rc.h"

#include "kernel/resource_format.h"

#include <cstring>
#include <sstream>

namespace tvrc {

namespace rsrc = platform::kernel::rsrc;

// Packs the parsed resources into one block of bytes, which EmitSource then writes as a C++ array.
// The block holds a header, a table of fixed-size entries, the name strings and the data, in that
// order. Names are gathered first because their total size decides where the data begins. Entry i
// describes resource i throughout, so the two lists must keep the same order.
std::vector<std::uint8_t> BuildBlob(const std::vector<Resource>& resources) {
    // Names first, so entries can point at them.
    std::vector<std::uint8_t> strings;
    // An id is stored as it is; a name becomes its offset within the strings, marked with
    // kNamedBit. If "MAIN" is stored first at offset 0, its terminator puts the next name at 5.
    // Equal names are stored again each time.
    auto nameValue = [&](const ResId& r) -> std::uint32_t {
        if (r.isId) return r.id;
        const auto offset = static_cast<std::uint32_t>(strings.size());
        strings.insert(strings.end(), r.name.begin(), r.name.end());
        strings.push_back(0);
        return rsrc::kNamedBit | offset;
    };
    std::vector<rsrc::Entry> entries;
    for (const auto& r : resources) {
        rsrc::Entry e{};
        e.type = nameValue(r.type);
        e.name = nameValue(r.name);
        e.language = r.language;
        entries.push_back(e);
    }
    // Rounds n up to a multiple of a: 13 with 8 gives 16, and 16 stays 16.
    auto align = [](std::size_t n, std::size_t a) { return (n + a - 1) / a * a; };
    const std::size_t entriesOffset = sizeof(rsrc::BlobHeader);
    const std::size_t stringsOffset = entriesOffset + entries.size() * sizeof(rsrc::Entry);
    std::size_t dataOffset = align(stringsOffset + strings.size(), 8);
    // An empty resource takes no room, so its entry has size 0 and the same offset as the next
    // one.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        entries[i].dataOffset = static_cast<std::uint32_t>(dataOffset);
        entries[i].dataSize = static_cast<std::uint32_t>(resources[i].data.size());
        dataOffset = align(dataOffset + resources[i].data.size(), 8);
    }
    const std::size_t total = align(dataOffset, rsrc::kBlobAlign);
    // Offsets only grow, so a total within this limit also shows that none of the narrowed offsets
    // and sizes above lost bits.
    if (total > 0x7fffffff) throw Error("resources too large");
    // Zero filling gives the alignment gaps fixed contents, so equal input gives equal bytes.
    std::vector<std::uint8_t> blob(total, 0);
    rsrc::BlobHeader h{};
    std::memcpy(h.magic, rsrc::kMagic, 4);
    h.totalSize = static_cast<std::uint32_t>(total);
    h.entryCount = static_cast<std::uint32_t>(entries.size());
    h.entriesOffset = static_cast<std::uint32_t>(entriesOffset);
    h.stringsOffset = static_cast<std::uint32_t>(stringsOffset);
    h.stringsSize = static_cast<std::uint32_t>(strings.size());
    std::memcpy(blob.data(), &h, sizeof h);
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes; hence
    // the checks here and below.
    if (!entries.empty()) std::memcpy(blob.data() + entriesOffset, entries.data(), entries.size() * sizeof(rsrc::Entry));
    if (!strings.empty()) std::memcpy(blob.data() + stringsOffset, strings.data(), strings.size());
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (!resources[i].data.empty())
            std::memcpy(blob.data() + entries[i].dataOffset, resources[i].data.data(), resources[i].data.size());
    return blob;
}

std::string EmitSource(const std::vector<std::uint8_t>& blob, const std::string& scriptName) {
    std::ostringstream out;
    out << "// Resources of " << scriptName << ", written by tvrc: edit the script, not this file.\n"
        << "#include <platform/module.h>\n\n"
        << "namespace {\n\n"
        << "alignas(16) __attribute__((section(\".tvrsrc\"), used)) const unsigned char tv_resource_blob[] = {";
    static const char* hex = "0123456789abcdef";
    // Writes 24 bytes to a row, each as two hex digits and a comma. The comma after the last one
    // is valid in an initializer.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : "") << "0x" << hex[blob[i] >> 4] << hex[blob[i] & 15] << ",";
    }
    out << "\n};\n\n"
        << "::tvmodule_detail::Declaration tv_resource_declaration(TV_MODULE_DECL_RESOURCES, tv_resource_blob,\n"
        << "                                                       sizeof tv_resource_blob);\n\n"
        << "}  // namespace\n";
    return out.str();
}

}  // namespace tvrc
