// File mappings backed by the paging file: the memory is a POSIX shared
// memory object per mapping, reserved in full when the mapping is made (as
// Windows commits it), zero-filled, and removed when the last handle and the
// last view in the system are gone. A view holds its mapping as a handle
// does, so the memory outlives CloseHandle while it is mapped.
#include "kernel/sharedobject.h"
#include "kernel/userstate.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

using namespace registry;

// View offsets must be multiples of this. It is coarser than the usual 4096-byte page, so an
// accepted offset also suits mmap there.
constexpr std::uint64_t kAllocationGranularity = 65536;

class MappingObject : public KernelObject {
public:
    // Only records its arguments. The size, protection and descriptor are filled in by Open, which
    // Maker calls before handing the object out.
    MappingObject(int slot, std::uint32_t generation, DWORD access) : ref_(slot, generation), access_(access) {}
    ~MappingObject() override {
        if (fd_ >= 0) close(fd_);
    }

    // Opens the memory; false (last error set) when it cannot be reached.
    bool Open() {
        {
            // The inner block ends the registry lock before the file is opened; size and
            // protection are copied out while the slot is known to be live.
            Lock lock;
            if (!lock.Ok()) return false;
            ObjectSlot* o = ref_.Live(*lock);
            if (!o) {
                SetLastError(ERROR_INVALID_HANDLE);
                return false;
            }
            size_ = o->size;
            protect_ = o->protect & 0xff;
        }
        // A read-only descriptor is enough for copy-on-write views too, because a private mapping
        // may be writable without write access to the file.
        const int flags = protect_ == PAGE_READWRITE ? O_RDWR : O_RDONLY;
        fd_ = userstate::Open(MappingMemoryName(ref_.Slot(), ref_.Generation()), flags);
        if (fd_ < 0) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
            return false;
        }
        struct stat st{};
        // The size matters as much as the owner and mode: touching pages beyond the end of a
        // shorter file would raise SIGBUS in the program.
        if (fstat(fd_, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
            static_cast<std::uint64_t>(st.st_size) < size_) {
            SetLastError(ERROR_ACCESS_DENIED);  // not the memory this registry made
            return false;
        }
        return true;
    }

    int Fd() const { return fd_; }
    std::uint64_t Size() const { return size_; }
    DWORD Protect() const { return protect_; }
    DWORD Access() const { return access_; }

private:
    RegistryRef ref_;
    DWORD access_;  // FILE_MAP_* rights of the handle
    int fd_ = -1;
    std::uint64_t size_ = 0;
    DWORD protect_ = 0;
};

struct View {
    // Shared ownership keeps the descriptor and the registry reference alive after the program has
    // closed its handle.
    std::shared_ptr<MappingObject> mapping;
    size_t length;
};

struct ViewTable {
    std::mutex lock;
    std::map<std::uintptr_t, View> views;  // by base address
};

ViewTable& Views() {
    static ViewTable* table = new ViewTable;  // views may be unmapped from exit handlers
    return *table;
}

// The view containing `address`.
std::map<std::uintptr_t, View>::iterator FindView(ViewTable& t, LPCVOID address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    // The caller must hold the table lock. upper_bound gives the first view that starts after the
    // address, so the one before it is the only candidate. With base 0x10000 and length 0x1000,
    // 0x10fff is inside and 0x11000 is not.
    auto it = t.views.upper_bound(a);
    if (it == t.views.begin()) return t.views.end();
    --it;
    return a < it->first + it->second.length ? it : t.views.end();
}

bool MakeMemory(int slot, std::uint32_t generation, std::uint64_t size) {
    const std::string name = MappingMemoryName(slot, generation);
    int fd = userstate::Open(name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by a namespace whose processes all died.
        userstate::Unlink(name);
        fd = userstate::Open(name, O_RDWR | O_CREAT | O_EXCL);
    }
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The range check comes first so that the cast to off_t cannot turn negative. ftruncate sets
    // the length, and posix_fallocate reserves the space, so a shortage shows up here and not as a
    // SIGBUS at some later write.
    const bool ok = size <= static_cast<std::uint64_t>(INT64_MAX) && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                    posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
    // The memory lives on under its name; each MappingObject opens a descriptor of its own.
    close(fd);
    if (!ok) {
        userstate::Unlink(name);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// Binds the handle's rights now, while slot and generation arrive when the object is made. A null
// result leaves the last error as Open set it.
std::function<std::shared_ptr<KernelObject>(int, std::uint32_t)> Maker(DWORD access) {
    return [access](int slot, std::uint32_t generation) -> std::shared_ptr<KernelObject> {
        auto m = std::make_shared<MappingObject>(slot, generation, access);
        if (!m->Open()) return nullptr;
        return m;
    };
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;
using platform::kernel::registry::ObjectType;
using platform::kernel::registry::Segment;

HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                         DWORD dwMaximumSizeLow, LPCSTR lpName) {
    if (hFile != INVALID_HANDLE_VALUE) {
        // Only the paging file backs mappings here.
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The low byte holds the page protection; section flags such as SEC_COMMIT lie above it and
    // are ignored.
    const DWORD protect = flProtect & 0xff;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // High 1 and low 0 make 4 GiB. There is no file to take a length from, so zero is refused.
    const std::uint64_t size = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DWORD access = protect == PAGE_READWRITE ? FILE_MAP_ALL_ACCESS : (FILE_MAP_READ | FILE_MAP_COPY);
    CreateRequest request{ObjectType::Mapping, lpName,
                          [=](Segment& s, int slot) {
                              // Size and protection go into the registry slot, where
                              // MappingObject::Open reads them back, in this process or another.
                              s.objects[slot].size = size;
                              s.objects[slot].protect = protect;
                              return MakeMemory(slot, s.objects[slot].generation, size);
                          },
                          Maker(access)};
    return CreateShared(request);
}

HANDLE OpenFileMapping(DWORD dwDesiredAccess, BOOL, LPCSTR lpName) {
    return OpenShared(CreateRequest{ObjectType::Mapping, lpName, nullptr, Maker(dwDesiredAccess)});
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
    auto mapping = LookupHandleAs<MappingObject>(hFileMappingObject);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Write wins over copy: FILE_MAP_ALL_ACCESS contains both bits and must give a shared view,
    // not a private one.
    const bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
    const bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    const bool read = (dwDesiredAccess & FILE_MAP_READ) != 0;
    if (!copy && !write && !read) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle must carry the rights, and the mapping's protection must allow them.
    const DWORD need = write ? FILE_MAP_WRITE : copy ? FILE_MAP_COPY : FILE_MAP_READ;
    DWORD granted = mapping->Access();
    // Write implies read, and read implies copy. The order matters: a handle with write alone
    // gains read here and copy from the next line.
    if (granted & FILE_MAP_WRITE) granted |= FILE_MAP_READ;
    if (granted & FILE_MAP_READ) granted |= FILE_MAP_COPY;
    if ((granted & need) != need || (write && mapping->Protect() != PAGE_READWRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Testing the offset first keeps the subtraction from wrapping, and no sum of offset and
    // length can overflow. For a size of 100000 and offset 65536, up to 34464 bytes may be mapped.
    if (offset >= mapping->Size() || dwNumberOfBytesToMap > mapping->Size() - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(mapping->Size() - offset);
    // Copy views are writable as well, but MAP_PRIVATE keeps their changes out of the shared
    // memory.
    const int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->Fd(), static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ViewTable& t = Views();
    std::lock_guard<std::mutex> guard(t.lock);
    t.views[reinterpret_cast<std::uintptr_t>(p)] = View{std::move(mapping), length};
    return p;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
    std::shared_ptr<MappingObject> mapping;  // released after the table lock
    {
        ViewTable& t = Views();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = FindView(t, lpBaseAddress);
        if (it == t.views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        // Any address inside the view releases the whole of it. Unmapping and erasing happen under
        // one lock: otherwise another thread could map the same address again and have its new
        // entry erased.
        munmap(reinterpret_cast<void*>(it->first), it->second.length);
        mapping = std::move(it->second.mapping);
        t.views.erase(it);
    }
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
    ViewTable& t = Views();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = FindView(t, lpBaseAddress);
    if (it == t.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto a = reinterpret_cast<std::uintptr_t>(lpBaseAddress);
    const std::uintptr_t end = it->first + it->second.length;
    // Zero, or a count that runs past the view, means up to its end. Comparing with end - a avoids
    // overflow in the sum.
    const std::uintptr_t stop = dwNumberOfBytesToFlush == 0 || dwNumberOfBytesToFlush > end - a ? end : a + dwNumberOfBytesToFlush;
    // msync needs a page-aligned start. With 4096-byte pages, 100 bytes at base + 5000 become 1004
    // bytes from base + 4096. Since the base is aligned, rounding down stays inside the view.
    const std::uintptr_t start = a & ~(page - 1);
    msync(reinterpret_cast<void*>(start), stop - start, MS_SYNC);
    return TRUE;
}
