// Resources of a module file that is not loaded: the ".tvrsrc" section,
// found through the ELF section table. What a file holds is outside input.
#include "kernel/module_internal.h"

#include <platform/kernel.h>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform::kernel {
namespace {

// 64 MiB. Sizes come from the file's own headers, so this cap is applied before memory is
// allocated for them.
constexpr std::size_t kMaxSection = 64u << 20;

// Closes the descriptor on every return path of ReadResourceSection. A copy would close it twice.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// pread may return fewer bytes than asked, so it loops until all are read. Reaching the end of the
// file early is a failure.
bool ReadAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool ReadResourceSection(const std::string& host, std::vector<std::uint8_t>* section) {
    Fd f{open(host.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Set once here for all the failure returns below; success does not clear it, so callers must
    // go by the return value.
    SetLastError(ERROR_BAD_EXE_FORMAT);
    Elf64_Ehdr eh;
    // The entry size must match because the table is read straight into an array of Elf64_Shdr,
    // and the name table's index must lie inside that array.
    if (!ReadAt(f.fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
        eh.e_shstrndx >= eh.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!ReadAt(f.fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return false;
    const Elf64_Shdr& strtab = sh[eh.e_shstrndx];
    if (strtab.sh_size > kMaxSection) return false;
    // The extra zero ends a name that runs up to the end of the table, so strcmp stops inside the
    // buffer.
    std::vector<char> names(strtab.sh_size + 1, '\0');
    if (!ReadAt(f.fd, names.data(), strtab.sh_size, strtab.sh_offset)) return false;
    section->clear();
    for (const auto& s : sh) {
        if (s.sh_name >= strtab.sh_size || std::strcmp(names.data() + s.sh_name, rsrc::kSectionName) != 0) continue;
        // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read.
        if (s.sh_type == SHT_NOBITS || s.sh_size > kMaxSection) return false;
        section->resize(s.sh_size);
        return ReadAt(f.fd, section->data(), section->size(), s.sh_offset);
    }
    return true;  // a module without resources
}

std::vector<rsrc::BlobView> SectionBlobs(std::span<const std::uint8_t> section) {
    std::vector<rsrc::BlobView> blobs;
    std::size_t off = 0;
    while (off + sizeof(rsrc::BlobHeader) <= section.size()) {
        auto v = rsrc::BlobView::Parse(section.subspan(off));
        if (!v) {
            off += rsrc::kBlobAlign;  // the linker's padding between blobs
            continue;
        }
        blobs.push_back(*v);
        // Rounds the blob's size up to the next multiple of the alignment: with an alignment of 8,
        // a 20-byte blob would advance 24.
        off += (v->Size() + rsrc::kBlobAlign - 1) / rsrc::kBlobAlign * rsrc::kBlobAlign;
    }
    return blobs;
}

}  // namespace platform::kernel
