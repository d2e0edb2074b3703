// The layout of a module's compiled resources: one blob written by the
// resource compiler (tvrc) into the module's ".tvrsrc" section and declared
// to the loader at start-up. The data of each resource is in the layout
// Windows uses for its type (string-table blocks, VS_VERSIONINFO, dialog
// templates ...); only the directory around them is ours.
//
// The blob is also read straight from a module's file (version information
// of a file that is not loaded), so every reader checks every offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace platform::kernel::rsrc {

inline constexpr char kMagic[4] = {'T', 'V', 'R', '1'};
inline constexpr const char* kSectionName = ".tvrsrc";
inline constexpr std::uint32_t kNamedBit = 0x80000000u;  // type/name is an offset into the string area
inline constexpr std::uint32_t kBlobAlign = 16;

struct BlobHeader {
    char magic[4];
    std::uint32_t totalSize;      // whole blob, header included
    std::uint32_t entryCount;
    std::uint32_t entriesOffset;  // array of Entry
    std::uint32_t stringsOffset;  // zero-terminated upper-case names
    std::uint32_t stringsSize;
    std::uint32_t reserved[2];
};
static_assert(sizeof(BlobHeader) == 32);

struct Entry {
    std::uint32_t type;  // id, or kNamedBit | offset of its name
    std::uint32_t name;  // id, or kNamedBit | offset of its name
    std::uint16_t language;
    std::uint16_t flags;
    std::uint32_t dataOffset;  // from the start of the blob
    std::uint32_t dataSize;
    std::uint32_t reserved;
};
static_assert(sizeof(Entry) == 24);

// A checked view of one blob.
class BlobView {
public:
    // Null when `bytes` does not start with a well-formed blob.
    static std::optional<BlobView> Parse(std::span<const std::uint8_t> bytes) {
        if (bytes.size() < sizeof(BlobHeader)) return std::nullopt;
        BlobHeader h;
        std::memcpy(&h, bytes.data(), sizeof h);
        if (std::memcmp(h.magic, kMagic, 4) != 0) return std::nullopt;
        if (h.totalSize < sizeof h || h.totalSize > bytes.size()) return std::nullopt;
        const std::uint64_t entriesEnd = std::uint64_t(h.entriesOffset) + std::uint64_t(h.entryCount) * sizeof(Entry);
        if (h.entriesOffset % 4 != 0 || entriesEnd > h.totalSize) return std::nullopt;
        if (std::uint64_t(h.stringsOffset) + h.stringsSize > h.totalSize) return std::nullopt;
        if (h.stringsSize > 0 && bytes[h.stringsOffset + h.stringsSize - 1] != 0) return std::nullopt;
        BlobView v;
        v.bytes_ = bytes.first(h.totalSize);
        v.header_ = h;
        return v;
    }

    std::uint32_t Count() const { return header_.entryCount; }
    std::size_t Size() const { return bytes_.size(); }
    const std::uint8_t* Base() const { return bytes_.data(); }

    const Entry* EntryAt(std::uint32_t i) const {
        return reinterpret_cast<const Entry*>(bytes_.data() + header_.entriesOffset) + i;
    }

    // The name behind a kNamedBit value ("" when out of range).
    std::string_view Name(std::uint32_t value) const {
        const std::uint32_t off = value & ~kNamedBit;
        if (off >= header_.stringsSize) return {};
        return reinterpret_cast<const char*>(bytes_.data() + header_.stringsOffset + off);
    }

    // The data of an entry, empty when it lies outside the blob.
    std::span<const std::uint8_t> Data(const Entry& e) const {
        if (std::uint64_t(e.dataOffset) + e.dataSize > bytes_.size()) return {};
        return bytes_.subspan(e.dataOffset, e.dataSize);
    }

    bool Contains(const void* p) const {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return b >= bytes_.data() && b < bytes_.data() + bytes_.size();
    }

private:
    std::span<const std::uint8_t> bytes_;
    BlobHeader header_{};
};

}  // namespace platform::kernel::rsrc
