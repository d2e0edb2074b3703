// The four text databases of a TCP/IP host, read line by line through one
// cursor per process and kind. The host's own files (/etc/hosts ...) are
// read unless WIN.INI names another file for a kind.
#include "core32_internal.h"
#include "netdb_parse.h"

#include <kernel/hostpath.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <memory>
#include <mutex>

namespace {

constexpr size_t kBlock = 512;

struct Database {
    int kind;
    const char* baseName;  // the key in WIN.INI
    const char* hostFile;  // what the host keeps
};
constexpr Database kDatabases[] = {
    {NETDB_HOSTS, "hosts", "/etc/hosts"},
    {NETDB_PROTOCOLS, "protocol", "/etc/protocols"},
    {NETDB_SERVICES, "services", "/etc/services"},
    {NETDB_RPC, "rpc", "/etc/rpc"},
};

struct Cursor {
    DWORD process = 0;
    int kind = 0;
    int fd = -1;
    off_t position = 0;  // of the next block to read
    char block[kBlock];
    size_t fill = 0;
    size_t read = 0;
    bool keepOpen = false;
    NetdbEntry entry;

    ~Cursor() {
        if (fd >= 0) close(fd);
    }
};

std::mutex gLock;
std::list<std::unique_ptr<Cursor>> gCursors;
// The address list that every host entry of the process shares.
char* gAddressList[2];

const Database* DatabaseOf(int kind) {
    for (const Database& d : kDatabases) {
        if (d.kind == kind) return &d;
    }
    return nullptr;
}

Cursor* Find(int kind) {
    for (auto& c : gCursors) {
        if (c->kind == kind) return c.get();
    }
    return nullptr;
}

// The section of WIN.INI under which a kind's file may be named: the
// settings key's path, kept to its first 15 characters.
std::string Section() {
    std::string section = CORE_String(IDS_CORE_SETTINGS_KEY);
    if (section.size() > 15) section.resize(15);
    return section;
}

int OpenDatabase(const Database& d) {
    char name[128];
    GetProfileStringA(Section().c_str(), d.baseName, d.baseName, name, sizeof name);
    // Only a file named on purpose is looked for elsewhere; the bare name is
    // the host's own file, never one in the current folder.
    std::string host = lstrcmpiA(name, d.baseName) == 0 ? std::string(d.hostFile) : platform::kernel::HostPath(name);
    if (host.empty()) return -1;
    return open(host.c_str(), O_RDONLY | O_CLOEXEC);
}

// The next line worth returning (not empty, blank or a comment), cut to
// 511 characters; false at the end of the file, which rewinds the cursor.
bool NextLine(Cursor& c, char* line) {
    for (;;) {
        size_t length = 0;
        bool ended = false;
        while (!ended) {
            if (c.read == c.fill) {
                const ssize_t n = pread(c.fd, c.block, kBlock, c.position);
                if (n <= 0) {
                    c.position = 0;
                    c.fill = c.read = 0;
                    return false;
                }
                c.position += n;
                c.fill = static_cast<size_t>(n);
                c.read = 0;
            }
            const char ch = c.block[c.read++];
            if (ch == '\n' || ch == 26) {
                ended = true;
            } else if (ch != '\r' && length < static_cast<size_t>(kNetdbMaxLine)) {
                line[length++] = ch;
            }
        }
        line[length] = '\0';
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p && *p != '#') return true;
    }
}

int Set(int kind, int keepOpen) {
    std::lock_guard lock(gLock);
    const Database* d = DatabaseOf(kind);
    if (Cursor* c = Find(kind)) {
        c->position = 0;
        c->fill = c->read = 0;
        c->keepOpen = keepOpen != 0;
        return 0;
    }
    const int fd = OpenDatabase(*d);
    if (fd < 0) return 0;
    auto c = std::make_unique<Cursor>();
    c->process = GetCurrentProcessId();
    c->kind = kind;
    c->fd = fd;
    c->keepOpen = keepOpen != 0;
    gCursors.push_front(std::move(c));
    return 0;
}

// The next well-formed entry; a malformed line is skipped, so that callers
// that list until null see every good line.
NetdbEntry* Get(int kind) {
    std::lock_guard lock(gLock);
    Cursor* c = Find(kind);
    if (!c) return nullptr;
    char line[kNetdbMaxLine + 1];
    while (NextLine(*c, line)) {
        if (NetdbParseLine(kind, line, c->entry)) return &c->entry;
    }
    return nullptr;
}

void End(int kind) {
    std::lock_guard lock(gLock);
    for (auto it = gCursors.begin(); it != gCursors.end(); ++it) {
        if ((*it)->kind == kind) {
            gCursors.erase(it);
            return;
        }
    }
}

}  // namespace

int TV_sethostent(int keepOpen) { return Set(NETDB_HOSTS, keepOpen); }
TVHOSTENT* TV_gethostent(void) {
    NetdbEntry* e = Get(NETDB_HOSTS);
    if (!e) return nullptr;
    std::lock_guard lock(gLock);
    gAddressList[0] = reinterpret_cast<char*>(e->address);
    gAddressList[1] = nullptr;
    e->host.h_addr_list = gAddressList;
    return &e->host;
}
void TV_endhostent(void) { End(NETDB_HOSTS); }

int TV_setprotoent(int keepOpen) { return Set(NETDB_PROTOCOLS, keepOpen); }
TVPROTOENT* TV_getprotoent(void) {
    NetdbEntry* e = Get(NETDB_PROTOCOLS);
    return e ? &e->proto : nullptr;
}
void TV_endprotoent(void) { End(NETDB_PROTOCOLS); }

int TV_setservent(int keepOpen) { return Set(NETDB_SERVICES, keepOpen); }
TVSERVENT* TV_getservent(void) {
    NetdbEntry* e = Get(NETDB_SERVICES);
    return e ? &e->serv : nullptr;
}
void TV_endservent(void) { End(NETDB_SERVICES); }

int TV_setrpcent(int keepOpen) { return Set(NETDB_RPC, keepOpen); }
TVRPCENT* TV_getrpcent(void) {
    NetdbEntry* e = Get(NETDB_RPC);
    return e ? &e->rpc : nullptr;
}
void TV_endrpcent(void) { End(NETDB_RPC); }
