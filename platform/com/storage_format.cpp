// Reading and writing the compound file format. The reader trusts nothing:
// a sector number outside the file, a sector reached twice (a cycle, or two
// chains sharing it), a chain shorter or longer than its stream's size, a
// directory entry reached twice or out of range, a name without its
// terminator: each refuses the file. What it allocates is bounded by the
// file's own size.
#include "storage_format.h"

#include <algorithm>
#include <cstring>

namespace tvcom::storage {

namespace {

// These markers sit at the very top of the DWORD range, above the sector numbers in use, so one
// field can hold either a link or a marker. kNoStream has the same value as kFreeSect but belongs
// to directory links, not to FAT entries.
constexpr DWORD kFreeSect = 0xFFFFFFFFu;
constexpr DWORD kEndOfChain = 0xFFFFFFFEu;
constexpr DWORD kFatSect = 0xFFFFFFFDu;
constexpr DWORD kDifSect = 0xFFFFFFFCu;
constexpr DWORD kNoStream = 0xFFFFFFFFu;
// Streams strictly shorter than this live in the mini stream; one of exactly 4096 bytes takes
// ordinary sectors. Parse and Serialize must apply the same comparison, or a stream would be
// looked up in the wrong table.
constexpr DWORD kMiniCutoff = 4096;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kEntrySize = 128;
constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Built byte by byte, so the result is little-endian on any host and p needs no alignment.
// Widening to DWORD before the shift keeps a high p[3] from overflowing a signed int.
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void Put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// Thrown by the reading helpers at any depth and turned into STG_E_DOCFILECORRUPT by Parse, so the
// helpers need no error returns.
struct Corrupt {};

// The file's sectors as the reader sees them.
class Reader {
public:
    // The header takes up one sector's worth of bytes, and the rest is rounded up to whole
    // sectors. With 1300 bytes and 512-byte sectors, (1300 - 512 + 511) / 512 gives 2, the second
    // one partial. The size must exceed sectorSize, which Parse checks first. count_ must stay
    // declared before used_, whose length is taken from it.
    Reader(const BYTE* bytes, std::size_t size, std::size_t sectorSize)
        : bytes_(bytes), size_(size), ss_(sectorSize), count_((size - sectorSize + sectorSize - 1) / sectorSize),
          used_(count_, false) {}

    std::size_t SectorCount() const { return count_; }
    std::size_t SectorSize() const { return ss_; }

    // Sector `n`'s bytes; a last sector cut short reads zeros past the end.
    void Sector(DWORD n, BYTE* out) const {
        if (n >= count_) throw Corrupt{};
        // Sector 0 starts right after the header, hence the + 1. Since n < count_, this offset is
        // below size_, so the subtraction on the next line cannot wrap.
        const std::size_t at = (static_cast<std::size_t>(n) + 1) * ss_;
        const std::size_t have = std::min(ss_, size_ - at);
        std::memcpy(out, bytes_ + at, have);
        std::memset(out + have, 0, ss_ - have);
    }

    // Claims a sector for one chain or table: no sector serves twice.
    void Claim(DWORD n) {
        // used_ is shared by the DIFAT, the FAT, the directory, the mini FAT, the mini stream and
        // the large streams. Because a sector can be claimed once, a walk that claims each step
        // must end after at most count_ steps.
        if (n >= count_ || used_[n]) throw Corrupt{};
        used_[n] = true;
    }

    // Indexed by sector number, giving the next sector of the chain. Parse must fill it completely
    // before the first call to Chain or Read.
    std::vector<DWORD> fat;

    // The chain from `start`: exactly `needed` sectors then its end, or,
    // with needed -1, up to its end.
    std::vector<DWORD> Chain(DWORD start, std::size_t needed) {
        std::vector<DWORD> chain;
        DWORD n = start;
        // Only kEndOfChain ends a chain. A link holding another marker, such as kFreeSect, goes on
        // to Claim and fails its range check.
        while (n != kEndOfChain) {
            if (needed != static_cast<std::size_t>(-1) && chain.size() == needed) throw Corrupt{};  // overlong
            Claim(n);
            // A sector can exist in the file and still have no FAT entry, when the header names
            // too few FAT sectors to cover it.
            if (n >= fat.size()) throw Corrupt{};
            chain.push_back(n);
            n = fat[n];
        }
        if (needed != static_cast<std::size_t>(-1) && chain.size() != needed) throw Corrupt{};
        return chain;
    }

    std::vector<BYTE> Read(DWORD start, std::size_t bytes) {
        std::vector<BYTE> out;
        // An empty read never looks at start, so an empty stream may carry any start value.
        if (bytes == 0) return out;
        // The chain is proved to have the right length before the buffer is sized. For 5000 bytes
        // and 512-byte sectors, 10 sectors are needed; 5120 bytes are read and then cut back to
        // 5000.
        const std::vector<DWORD> chain = Chain(start, (bytes + ss_ - 1) / ss_);
        out.resize(chain.size() * ss_);
        for (std::size_t i = 0; i < chain.size(); ++i) Sector(chain[i], out.data() + i * ss_);
        out.resize(bytes);
        return out;
    }

private:
    const BYTE* bytes_;
    std::size_t size_;
    std::size_t ss_;
    std::size_t count_;
    std::vector<bool> used_;
};

struct Entry {
    std::u16string name;
    BYTE type = 0;
    DWORD left = kNoStream, right = kNoStream, child = kNoStream;
    DWORD start = 0;
    std::uint64_t size = 0;
    CLSID clsid = {};
    DWORD state = 0;
};

Entry ReadEntry(const BYTE* p, bool version4) {
    Entry e;
    const WORD nameBytes = U16(p + 64);
    e.type = p[66];
    // Type 0 is an unused slot, whose other fields are not checked. It keeps its place in the
    // entry list, and a tree link that leads to it is refused by Parse.
    if (e.type == 0) return e;
    // The length is in bytes and includes the terminator, so it is even, at least 2 and at most
    // the 64-byte field. A stored 22 means 10 characters and a zero.
    if (nameBytes < 2 || nameBytes > 64 || (nameBytes & 1)) throw Corrupt{};
    const std::size_t units = nameBytes / 2 - 1;
    if (U16(p + units * 2) != 0) throw Corrupt{};
    for (std::size_t i = 0; i < units; ++i) e.name.push_back(static_cast<char16_t>(U16(p + i * 2)));
    if (e.name.empty() || e.name.find(u'\0') != std::u16string::npos) throw Corrupt{};
    e.left = U32(p + 68);
    e.right = U32(p + 72);
    e.child = U32(p + 76);
    std::memcpy(&e.clsid, p + 80, sizeof e.clsid);
    e.state = U32(p + 96);
    e.start = U32(p + 116);
    // Version 3 keeps 32 bits of size; writers leave anything in the rest.
    e.size = version4 ? (std::uint64_t(U32(p + 124)) << 32 | U32(p + 120)) : U32(p + 120);
    return e;
}

}  // namespace

// Maps a to z and the Latin-1 letters 0xE0 to 0xFE, leaving out 0xF7, the division sign; other
// characters stay as they are. 0xFF is left alone because its capital lies outside Latin-1. The
// length never changes, which matters because NameLess compares lengths first.
std::u16string UpperName(const std::u16string& name) {
    std::u16string up = name;
    for (char16_t& c : up) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
    }
    return up;
}

HRESULT Parse(const BYTE* bytes, std::size_t size, std::shared_ptr<Node>& rootOut) {
    // The 512-byte minimum covers each fixed header read below, the last being the 109 FAT sector
    // numbers, which end at 76 + 4 * 109 = 512.
    if (bytes == nullptr || size < 512 || std::memcmp(bytes, kSignature, 8) != 0) return STG_E_FILEALREADYEXISTS;
    try {
        const WORD major = U16(bytes + 26), shift = U16(bytes + 30);
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) throw Corrupt{};
        // The mini sector size (1 << 6 = 64) and the cutoff are constants here, so a header
        // stating other values has to be refused rather than misread.
        if (U16(bytes + 28) != 0xFFFE || U16(bytes + 32) != 6 || U32(bytes + 56) != kMiniCutoff) throw Corrupt{};
        const std::size_t ss = std::size_t(1) << shift;
        if (size <= ss) throw Corrupt{};
        Reader r(bytes, size, ss);
        const bool v4 = major == 4;
        const DWORD numFat = U32(bytes + 44), firstDir = U32(bytes + 48);
        const DWORD firstMiniFat = U32(bytes + 60), numMiniFat = U32(bytes + 64);
        const DWORD firstDifat = U32(bytes + 68), numDifat = U32(bytes + 72);
        // These counts come from the file, so they are capped before they drive loops or the mini
        // FAT's byte size. A table cannot have more sectors than the file.
        if (numFat > r.SectorCount() || numDifat > r.SectorCount() || numMiniFat > r.SectorCount()) throw Corrupt{};

        // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
        std::vector<DWORD> fatSectors;
        for (DWORD i = 0; i < 109 && fatSectors.size() < numFat; ++i) fatSectors.push_back(U32(bytes + 76 + 4 * i));
        std::vector<BYTE> sector(ss);
        DWORD difat = firstDifat;
        // Runs only when the header's 109 slots were not enough; otherwise firstDifat is not
        // looked at. A DIFAT sector gives ss / 4 - 1 FAT sector numbers, and its last slot links
        // to the next DIFAT sector.
        for (DWORD walked = 0; fatSectors.size() < numFat; ++walked) {
            if (walked >= numDifat) throw Corrupt{};
            r.Claim(difat);
            r.Sector(difat, sector.data());
            for (std::size_t i = 0; i + 1 < ss / 4 && fatSectors.size() < numFat; ++i) {
                fatSectors.push_back(U32(sector.data() + 4 * i));
            }
            difat = U32(sector.data() + ss - 4);
        }
        // The order of the list matters: with 512-byte sectors, FAT entry 300 is slot 44 of the
        // third listed sector. These sectors are claimed before a chain is walked, so no chain can
        // run through them.
        for (DWORD n : fatSectors) {
            r.Claim(n);
            r.Sector(n, sector.data());
            for (std::size_t i = 0; i < ss / 4; ++i) r.fat.push_back(U32(sector.data() + 4 * i));
        }

        // The directory.
        const std::vector<DWORD> dirChain = r.Chain(firstDir, static_cast<std::size_t>(-1));
        std::vector<Entry> entries;
        entries.reserve(dirChain.size() * (ss / kEntrySize));
        for (DWORD n : dirChain) {
            r.Sector(n, sector.data());
            // Unused slots are pushed too, because left, right and child links are positions in
            // this vector.
            for (std::size_t i = 0; i < ss / kEntrySize; ++i) entries.push_back(ReadEntry(sector.data() + i * kEntrySize, v4));
        }
        if (entries.empty() || entries[0].type != STGTY_ROOT) throw Corrupt{};

        // The mini stream and its table.
        const Entry& rootEntry = entries[0];
        // The root entry's start and size describe the mini stream. Comparing with the file size
        // first keeps the cast to size_t from losing bits.
        if (rootEntry.size > size) throw Corrupt{};
        const std::vector<BYTE> mini = r.Read(rootEntry.start, static_cast<std::size_t>(rootEntry.size));
        std::vector<DWORD> miniFat;
        if (numMiniFat > 0 || firstMiniFat != kEndOfChain) {
            // A count above zero with an empty chain is refused by Chain; a count of zero gives an
            // empty table whatever the start is.
            const std::vector<BYTE> table = r.Read(firstMiniFat, static_cast<std::size_t>(numMiniFat) * ss);
            for (std::size_t i = 0; i + 4 <= table.size(); i += 4) miniFat.push_back(U32(table.data() + i));
        }
        const std::size_t miniCount = mini.size() / kMiniSector;
        std::vector<bool> miniUsed(miniCount, false);
        // Does for mini sectors what Chain and Read do for ordinary ones, with miniUsed shared
        // between streams. For 100 bytes, needed is 2: 128 bytes are gathered, the second link
        // must be kEndOfChain, and the result is cut to 100. With 0 bytes, start is ignored.
        auto readMini = [&](DWORD start, std::size_t bytesWanted) {
            std::vector<BYTE> out;
            const std::size_t needed = (bytesWanted + kMiniSector - 1) / kMiniSector;
            out.reserve(needed * kMiniSector);
            DWORD n = start;
            for (std::size_t i = 0; i < needed; ++i) {
                if (n >= miniCount || n >= miniFat.size() || miniUsed[n]) throw Corrupt{};
                miniUsed[n] = true;
                out.insert(out.end(), mini.begin() + static_cast<std::ptrdiff_t>(n * kMiniSector),
                           mini.begin() + static_cast<std::ptrdiff_t>((n + 1) * kMiniSector));
                n = miniFat[n];
            }
            if (n != kEndOfChain && needed > 0) throw Corrupt{};
            out.resize(bytesWanted);
            return out;
        };

        // The tree: each storage's children are a sibling tree under its
        // child link. Walked with stacks, so a deep file cannot exhaust ours.
        auto root = std::make_shared<Node>();
        root->type = STGTY_ROOT;
        root->name = rootEntry.name;
        root->clsid = rootEntry.clsid;
        root->stateBits = rootEntry.state;
        std::vector<bool> seen(entries.size(), false);
        // Marks the root as visited, so a link back to entry 0 is refused.
        seen[0] = true;
        // The raw pointers stay valid because each node is owned by its parent's children map, and
        // the top one by root, for as long as this loop runs.
        std::vector<std::pair<DWORD, Node*>> storages{{rootEntry.child, root.get()}};
        while (!storages.empty()) {
            // Copies the pair, since pop_back destroys the element it came from.
            auto [first, parent] = storages.back();
            storages.pop_back();
            std::vector<DWORD> siblings;
            if (first != kNoStream) siblings.push_back(first);
            while (!siblings.empty()) {
                const DWORD i = siblings.back();
                siblings.pop_back();
                if (i >= entries.size() || seen[i]) throw Corrupt{};
                seen[i] = true;
                const Entry& e = entries[i];
                if (e.type != STGTY_STORAGE && e.type != STGTY_STREAM) throw Corrupt{};
                auto node = std::make_shared<Node>();
                node->name = e.name;
                node->type = e.type;
                node->clsid = e.clsid;
                node->stateBits = e.state;
                if (e.type == STGTY_STREAM) {
                    if (e.size > size) throw Corrupt{};
                    node->data = e.size < kMiniCutoff ? readMini(e.start, static_cast<std::size_t>(e.size))
                                                      : r.Read(e.start, static_cast<std::size_t>(e.size));
                } else if (e.child != kNoStream) {
                    // Queued before the node is stored in its parent. That holds because the
                    // storage is not visited until a later round, and a failed insert below
                    // abandons the whole parse.
                    storages.emplace_back(e.child, node.get());
                }
                // Two siblings that differ only in case, such as Data and DATA, get the same key
                // and refuse the file. The file's own sibling order is not relied on, as the map
                // sorts again.
                if (!parent->children.emplace(UpperName(e.name), node).second) throw Corrupt{};
                if (e.left != kNoStream) siblings.push_back(e.left);
                if (e.right != kNoStream) siblings.push_back(e.right);
            }
        }
        // Assigned only after the whole tree is built, so a failed parse leaves the caller's
        // pointer untouched.
        rootOut = std::move(root);
        return S_OK;
    } catch (const Corrupt&) {
        return STG_E_DOCFILECORRUPT;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// ---- writing -----------------------------------------------------------------------

namespace {

// One directory entry to be written. Its index in the vector is its entry number in the file,
// which is what left, right and child hold.
struct OutEntry {
    const Node* node = nullptr;
    DWORD left = kNoStream, right = kNoStream, child = kNoStream;
    BYTE color = 1;  // black
    DWORD start = kEndOfChain;
    std::uint64_t size = 0;
};

// A balanced sibling tree over the sorted children; the deepest level red
// when it is not full, so the tree is a valid red-black tree.
DWORD BuildSiblings(const std::vector<DWORD>& sorted, std::size_t lo, std::size_t hi, int depth, int maxDepth,
                    bool full, std::vector<OutEntry>& out) {
    if (lo >= hi) return kNoStream;
    // The middle child becomes the parent of the two halves. Five children 0 to 4 give 2 at the
    // top, 1 and 4 below it, and 0 and 3 at depth 2. That level is not full, so 0 and 3 are red
    // and each path meets the same number of black entries.
    const std::size_t mid = lo + (hi - lo) / 2;
    const DWORD me = sorted[mid];
    out[me].color = depth == maxDepth && !full ? 0 : 1;
    out[me].left = BuildSiblings(sorted, lo, mid, depth + 1, maxDepth, full, out);
    out[me].right = BuildSiblings(sorted, mid + 1, hi, depth + 1, maxDepth, full, out);
    return me;
}

// Returns the depth of the deepest level for n entries, counting from 0, and sets perfect to the
// size of a full tree that deep. For n = 5 the levels 1 + 2 + 4 give perfect 7 and depth 2; for n
// = 0 the depth is -1.
int DepthOf(std::size_t n, std::size_t& perfect) {
    int depth = -1;
    perfect = 0;
    std::size_t level = 1;
    while (perfect < n) {
        perfect += level;
        level *= 2;
        ++depth;
    }
    return depth;
}

}  // namespace

std::vector<BYTE> Serialize(const Node& root) {
    constexpr std::size_t ss = 512;
    constexpr std::size_t perSector = ss / 4;
    std::vector<OutEntry> entries;
    entries.push_back({&root});
    // Every storage's children get entries, then their sibling tree.
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const Node* node = entries[at].node;
        if (node->type == STGTY_STREAM || node->children.empty()) continue;
        std::vector<DWORD> sorted;
        // The map iterates in NameLess order over upper-case keys, so the entry numbers are
        // already in the sibling order BuildSiblings needs.
        for (const auto& kv : node->children) {
            sorted.push_back(static_cast<DWORD>(entries.size()));
            entries.push_back({kv.second.get()});
        }
        std::size_t perfect = 0;
        const int maxDepth = DepthOf(sorted.size(), perfect);
        entries[at].child = BuildSiblings(sorted, 0, sorted.size(), 0, maxDepth, perfect == sorted.size(), entries);
    }

    // Small streams go into the mini stream, the others into sectors.
    std::vector<BYTE> mini;
    std::vector<DWORD> miniFat;
    std::vector<std::size_t> bigStreams;
    std::size_t bigSectors = 0;
    // Starts at 1 because the root's start and size are set later, from the finished mini stream.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        OutEntry& e = entries[i];
        if (e.node->type != STGTY_STREAM) {
            e.start = 0;
            continue;
        }
        e.size = e.node->data.size();
        // An empty stream keeps the start kEndOfChain and takes no mini sector.
        if (e.size == 0) continue;
        if (e.size < kMiniCutoff) {
            const std::size_t n = (e.size + kMiniSector - 1) / kMiniSector;
            e.start = static_cast<DWORD>(miniFat.size());
            for (std::size_t k = 0; k < n; ++k) {
                // Inside the call, size() is still the index of the entry being added, so size() +
                // 1 is the next mini sector. A 100-byte stream placed first writes 1 and then
                // kEndOfChain, and the next stream starts at 2.
                miniFat.push_back(k + 1 == n ? kEndOfChain : static_cast<DWORD>(miniFat.size() + 1));
            }
            mini.insert(mini.end(), e.node->data.begin(), e.node->data.end());
            // Pads to a whole mini sector so that mini sector n always begins at byte n * 64.
            mini.resize(miniFat.size() * kMiniSector, 0);
        } else {
            bigStreams.push_back(i);
            bigSectors += (e.size + ss - 1) / ss;
        }
    }

    const std::size_t dirSectors = (entries.size() * kEntrySize + ss - 1) / ss;
    const std::size_t miniFatSectors = (miniFat.size() * 4 + ss - 1) / ss;
    const std::size_t miniSectors = (mini.size() + ss - 1) / ss;
    const std::size_t dataSectors = dirSectors + miniFatSectors + miniSectors + bigSectors;
    std::size_t fatSectors = 0, difatSectors = 0;
    // The FAT must also describe its own sectors and the DIFAT's, so the counts are recomputed
    // until they settle. With 128 data sectors, the first pass asks for 1 FAT sector, the next for
    // 2 because the total is now 129, and the third confirms 2.
    for (;;) {
        const std::size_t total = dataSectors + fatSectors + difatSectors;
        const std::size_t fat = (total + perSector - 1) / perSector;
        // Rounds up over 127 numbers to a sector: 110 FAT sectors need 1 DIFAT sector, and 237
        // need 2.
        const std::size_t difat = fat > 109 ? (fat - 109 + perSector - 2) / (perSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const std::size_t total = dataSectors + fatSectors + difatSectors;
    std::vector<DWORD> fat(fatSectors * perSector, kFreeSect);
    std::size_t next = 0;
    // Hands out the next count sectors in a row and links them. With next at 4 and count 3,
    // entries 4, 5 and 6 become 5, 6 and kEndOfChain, and 4 is returned. The copies below rely on
    // these runs being contiguous.
    auto chain = [&](std::size_t count) -> DWORD {
        if (count == 0) return kEndOfChain;
        const DWORD first = static_cast<DWORD>(next);
        for (std::size_t k = 0; k < count; ++k, ++next) fat[next] = k + 1 == count ? kEndOfChain : static_cast<DWORD>(next + 1);
        return first;
    };
    const DWORD firstDir = chain(dirSectors);
    const DWORD firstMiniFat = chain(miniFatSectors);
    entries[0].start = chain(miniSectors);
    entries[0].size = mini.size();
    for (std::size_t i : bigStreams) entries[i].start = chain((entries[i].size + ss - 1) / ss);
    const std::size_t firstFat = next;
    // FAT and DIFAT sectors are marked, not chained; they are found through the header and the
    // DIFAT. They must come after the last chain call, since both advance next.
    for (std::size_t k = 0; k < fatSectors; ++k) fat[next++] = kFatSect;
    const std::size_t firstDifat = next;
    for (std::size_t k = 0; k < difatSectors; ++k) fat[next++] = kDifSect;

    // One extra sector holds the header. The zero fill also supplies name terminators, the type of
    // unused entries and the padding at the end of streams.
    std::vector<BYTE> out((total + 1) * ss, 0);
    BYTE* h = out.data();
    std::memcpy(h, kSignature, 8);
    Put16(h + 24, 0x003E);
    Put16(h + 26, 3);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, 9);
    Put16(h + 32, 6);
    Put32(h + 44, static_cast<DWORD>(fatSectors));
    Put32(h + 48, firstDir);
    Put32(h + 56, kMiniCutoff);
    Put32(h + 60, miniFatSectors ? firstMiniFat : kEndOfChain);
    Put32(h + 64, static_cast<DWORD>(miniFatSectors));
    Put32(h + 68, difatSectors ? static_cast<DWORD>(firstDifat) : kEndOfChain);
    Put32(h + 72, static_cast<DWORD>(difatSectors));
    for (std::size_t i = 0; i < 109; ++i) Put32(h + 76 + 4 * i, i < fatSectors ? static_cast<DWORD>(firstFat + i) : kFreeSect);
    auto at = [&](std::size_t sectorNumber) { return out.data() + (sectorNumber + 1) * ss; };

    for (std::size_t i = 0; i < dirSectors * (ss / kEntrySize); ++i) {
        BYTE* p = at(firstDir + i / (ss / kEntrySize)) + (i % (ss / kEntrySize)) * kEntrySize;
        if (i >= entries.size()) {
            // A link left at zero would point at entry 0, the root, so unused slots need explicit
            // kNoStream links.
            Put32(p + 68, kNoStream);
            Put32(p + 72, kNoStream);
            Put32(p + 76, kNoStream);
            continue;
        }
        const OutEntry& e = entries[i];
        // ReadEntry refuses an empty name, so an unnamed root has to be given one.
        const std::u16string& name = i == 0 && e.node->name.empty() ? u"Root Entry" : e.node->name;
        // 31 characters and a terminator fill the 64-byte field. The stored length counts the
        // terminator, so a one-character name is stored as 4.
        const std::size_t units = std::min<std::size_t>(name.size(), 31);
        for (std::size_t k = 0; k < units; ++k) Put16(p + 2 * k, name[k]);
        Put16(p + 64, static_cast<WORD>((units + 1) * 2));
        p[66] = i == 0 ? STGTY_ROOT : e.node->type;
        p[67] = i == 0 ? 1 : e.color;
        Put32(p + 68, e.left);
        Put32(p + 72, e.right);
        Put32(p + 76, e.child);
        std::memcpy(p + 80, &e.node->clsid, sizeof(CLSID));
        Put32(p + 96, e.node->stateBits);
        Put32(p + 116, e.start);
        Put32(p + 120, static_cast<DWORD>(e.size));
    }
    for (std::size_t i = 0; i < miniFat.size(); ++i) Put32(at(firstMiniFat + i / perSector) + 4 * (i % perSector), miniFat[i]);
    for (std::size_t i = miniFat.size(); i < miniFatSectors * perSector; ++i) {
        Put32(at(firstMiniFat + i / perSector) + 4 * (i % perSector), kFreeSect);
    }
    // With no mini stream, the root's start is kEndOfChain, which must not be turned into an
    // address.
    if (!mini.empty()) std::memcpy(at(entries[0].start), mini.data(), mini.size());
    for (std::size_t i : bigStreams) std::memcpy(at(entries[i].start), entries[i].node->data.data(), entries[i].size);
    for (std::size_t i = 0; i < fat.size(); ++i) Put32(at(firstFat + i / perSector) + 4 * (i % perSector), fat[i]);
    // FAT sectors past the header's 109, 127 to a DIFAT sector, chained.
    for (std::size_t d = 0; d < difatSectors; ++d) {
        BYTE* p = at(firstDifat + d);
        for (std::size_t k = 0; k < perSector - 1; ++k) {
            // DIFAT sector d continues where the previous one stopped: sector 0 begins at FAT
            // sector 109 and sector 1 at 109 + 127 = 236. Slots past the last FAT sector are
            // marked free.
            const std::size_t f = 109 + d * (perSector - 1) + k;
            Put32(p + 4 * k, f < fatSectors ? static_cast<DWORD>(firstFat + f) : kFreeSect);
        }
        Put32(p + ss - 4, d + 1 < difatSectors ? static_cast<DWORD>(firstDifat + d + 1) : kEndOfChain);
    }
    return out;
}

}  // namespace tvcom::storage
