// DDE client calls. Conversations are carried out in the calling process:
// the services are the floor's own, so a transaction is a direct call into
// the service, with the time-out never reached.
#include <platform/kernel.h>
#include <platform/dde.h>

#include "dde/dde_internal.h"
#include "kernel/cp1252.h"

#include <cstring>
#include <map>
#include <mutex>

namespace platform::dde {
namespace {

struct Instance {
    PFNCALLBACK callback = nullptr;
    // Set by Fail and kept until DdeGetLastError reads it; a later success does not clear it.
    UINT lastError = DMLERR_NO_ERROR;
};

// The service is held by copy, so replacing or removing it with SetService leaves open
// conversations as they were.
struct Conversation {
    DWORD instance = 0;
    std::string topic;
    Service service;
};

struct State {
    // Guards all the fields below. It is not recursive, so it must be released before a service is
    // called, as a service may make DDE calls itself.
    std::mutex lock;
    DWORD nextInstance = 1;
    // Strings, data and conversations draw on this one counter, so a value is a key in at most one
    // of their maps. It starts at 1 because 0 would be a null handle.
    ULONG_PTR nextHandle = 1;
    std::map<DWORD, Instance> instances;
    std::map<ULONG_PTR, std::string> strings;
    std::map<ULONG_PTR, std::string> data;
    std::map<ULONG_PTR, DWORD> owners;  // string and data handles by the instance that made them
    std::map<ULONG_PTR, Conversation> conversations;
    std::map<std::string, Service> services;  // by upper-case name
};

State& TheState() {
    static State* state = new State;  // outlives every static object that may still converse
    return *state;
}

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(platform::kernel::UpperCase1252(static_cast<BYTE>(c)));
    return upper;
}

// Handles are numbers dressed as pointers: they are map keys and must never be dereferenced.
template <typename H>
ULONG_PTR Key(H handle) {
    return reinterpret_cast<ULONG_PTR>(handle);
}

// Call with the lock held, since the counter is read and advanced here.
template <typename H>
H MakeHandle(State& s) {
    return reinterpret_cast<H>(s.nextHandle++);
}

// Needs the lock held. An instance that is gone is ignored, which can happen when it was
// uninitialised while a service was running.
void Fail(State& s, DWORD instance, UINT error) {
    auto it = s.instances.find(instance);
    if (it != s.instances.end()) it->second.lastError = error;
}

}  // namespace

// An empty optional removes the service, and a full one replaces whatever had the name. Names are
// folded to upper case here and in DdeConnect, so "Progman" and "PROGMAN" are the same.
void SetService(const std::string& name, std::optional<Service> service) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (service)
        s.services[Upper(name)] = std::move(*service);
    else
        s.services.erase(Upper(name));
}

}  // namespace platform::dde

using namespace platform::dde;

UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD, DWORD) {
    if (!pidInst || !pfnCallback) return DMLERR_INVALIDPARAMETER;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (*pidInst != 0) {
        // Re-initialising an existing instance changes its filters only.
        return s.instances.count(*pidInst) ? DMLERR_NO_ERROR : DMLERR_INVALIDPARAMETER;
    }
    // Identifiers start at 1, so the 0 a caller passes to ask for a new instance never names an
    // existing one.
    DWORD id = s.nextInstance++;
    s.instances[id] = Instance{pfnCallback, DMLERR_NO_ERROR};
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

// Frees strings and data through the owners map, and conversations by the instance stored in each.
// A second call for the same identifier returns FALSE.
BOOL DdeUninitialize(DWORD idInst) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.instances.erase(idInst)) return FALSE;
    // What the instance made and never freed goes with it.
    for (auto it = s.owners.begin(); it != s.owners.end();) {
        if (it->second != idInst) {
            ++it;
            continue;
        }
        // The owners map does not say which kind a handle is, so both maps are tried; erasing an
        // absent key does nothing.
        s.strings.erase(it->first);
        s.data.erase(it->first);
        it = s.owners.erase(it);
    }
    for (auto it = s.conversations.begin(); it != s.conversations.end();)
        it = it->second.instance == idInst ? s.conversations.erase(it) : std::next(it);
    return TRUE;
}

UINT DdeGetLastError(DWORD idInst) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.instances.find(idInst);
    if (it == s.instances.end()) return DMLERR_DLL_NOT_INITIALIZED;
    // Reading resets the error, so a second call in a row reports DMLERR_NO_ERROR.
    UINT error = it->second.lastError;
    it->second.lastError = DMLERR_NO_ERROR;
    return error;
}

// Each call makes a new handle with its own copy of the text, even for equal strings, so each
// handle is freed once on its own.
HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.instances.count(idInst)) return nullptr;
    if (!psz) {
        Fail(s, idInst, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    HSZ handle = MakeHandle<HSZ>(s);
    s.strings[Key(handle)] = psz;
    s.owners[Key(handle)] = idInst;
    return handle;
}

BOOL DdeFreeStringHandle(DWORD, HSZ hsz) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.owners.erase(Key(hsz));
    return s.strings.erase(Key(hsz)) ? TRUE : FALSE;
}

DWORD DdeQueryStringA(DWORD, HSZ hsz, LPSTR psz, DWORD cchMax, int) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.strings.find(Key(hsz));
    if (it == s.strings.end()) return 0;
    const std::string& text = it->second;
    // With no buffer the answer is the length without the terminator, so a caller must allocate
    // one more.
    if (!psz) return static_cast<DWORD>(text.size());
    if (cchMax == 0) return 0;
    // One place is kept for the terminator: "PROGMAN" with cchMax 4 gives "PRO" and returns 3. The
    // zero check above keeps cchMax - 1 from wrapping round.
    size_t n = text.size() < cchMax - 1 ? text.size() : cchMax - 1;
    std::memcpy(psz, text.data(), n);
    psz[n] = '\0';
    return static_cast<DWORD>(n);
}

// Works in three stages: look up the names and copy the service under the lock, ask the service
// with the lock released, then lock again to record the conversation or the error.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT) {
    State& s = TheState();
    std::string service, topic;
    std::optional<Service> found;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.instances.count(idInst)) return nullptr;
        auto name = s.strings.find(Key(hszService));
        auto subject = s.strings.find(Key(hszTopic));
        if (name == s.strings.end()) {
            Fail(s, idInst, DMLERR_NO_CONV_ESTABLISHED);
            return nullptr;
        }
        service = Upper(name->second);
        // An unknown topic handle becomes an empty topic, and the service decides whether to take
        // it; an unknown service handle fails at once.
        topic = subject == s.strings.end() ? std::string() : subject->second;
        auto own = s.services.find(service);
        if (own != s.services.end()) found = own->second;
    }
    // A service registered under this name comes first; the built-in one is only the fallback.
    if (!found && service == "PROGMAN") found = ProgramManagerService();
    // The service decides outside the lock: it may take its time or converse itself.
    bool accepted = found && (!found->connect || found->connect(topic));
    std::lock_guard<std::mutex> guard(s.lock);
    if (!accepted) {
        Fail(s, idInst, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    HCONV handle = MakeHandle<HCONV>(s);
    s.conversations[Key(handle)] = Conversation{idInst, topic, std::move(*found)};
    return handle;
}

BOOL DdeDisconnect(HCONV hConv) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.conversations.erase(Key(hConv)) ? TRUE : FALSE;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ, UINT, UINT) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.instances.count(idInst)) return nullptr;
    HDDEDATA handle = MakeHandle<HDDEDATA>(s);
    std::string bytes;
    // The offset applies to the source: cb bytes are copied from pSrc + cbOff and the handle holds
    // just those. Without a source it holds cb zero bytes.
    if (pSrc) bytes.assign(reinterpret_cast<const char*>(pSrc) + cbOff, cb);
    else bytes.assign(cb, '\0');
    s.data[Key(handle)] = std::move(bytes);
    s.owners[Key(handle)] = idInst;
    return handle;
}

DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.data.find(Key(hData));
    if (it == s.data.end()) return 0;
    const std::string& bytes = it->second;
    if (cbOff >= bytes.size()) return 0;
    // What is left after the offset: for 10 bytes and cbOff 4 this is 6, so a null pDst returns 6
    // and cbMax 4 copies 4.
    DWORD available = static_cast<DWORD>(bytes.size() - cbOff);
    if (!pDst) return available;
    DWORD n = available < cbMax ? available : cbMax;
    std::memcpy(pDst, bytes.data() + cbOff, n);
    return n;
}

// The pointer leads into the stored bytes themselves. Adding other handles does not move them, but
// it is dead once this one is freed or handed over to a transaction.
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.data.find(Key(hData));
    if (it == s.data.end()) return nullptr;
    if (pcbDataSize) *pcbDataSize = static_cast<DWORD>(it->second.size());
    return reinterpret_cast<LPBYTE>(it->second.data());
}

// Access takes no lock on the data, so there is nothing to undo; this only reports whether the
// handle exists.
BOOL DdeUnaccessData(HDDEDATA hData) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.data.count(Key(hData)) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.owners.erase(Key(hData));
    return s.data.erase(Key(hData)) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT, UINT wType, DWORD,
                              LPDWORD pdwResult) {
    State& s = TheState();
    if (pdwResult) *pdwResult = 0;
    Conversation conversation;
    std::string bytes, item;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.conversations.find(Key(hConv));
        if (it == s.conversations.end()) return nullptr;
        // A copy is taken so that the service can run without the lock, and so that a disconnect
        // meanwhile does not pull it away.
        conversation = it->second;
        // This length marks pData as a data handle rather than a pointer to bytes.
        if (cbData == 0xFFFFFFFFu) {
            // The data handle is handed over with the transaction.
            auto data = s.data.find(Key(pData));
            if (data == s.data.end()) {
                Fail(s, conversation.instance, DMLERR_INVALIDPARAMETER);
                return nullptr;
            }
            // The handle is used up before the service runs, whatever the outcome; freeing it
            // afterwards just returns FALSE.
            bytes = std::move(data->second);
            s.data.erase(data);
            s.owners.erase(Key(pData));
        } else if (pData) {
            bytes.assign(reinterpret_cast<const char*>(pData), cbData);
        }
        auto name = s.strings.find(Key(hszItem));
        if (name != s.strings.end()) item = name->second;
    }
    const Service& service = conversation.service;
    // Trailing null bytes are the string's terminator and are dropped, so the service sees the
    // bare command text. A service without an execute function counts as not having processed it.
    if (wType == XTYP_EXECUTE) {
        while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
        bool done = service.execute && service.execute(conversation.topic, bytes);
        std::lock_guard<std::mutex> guard(s.lock);
        if (!done) {
            Fail(s, conversation.instance, DMLERR_NOTPROCESSED);
            return nullptr;
        }
        if (pdwResult) *pdwResult = DDE_FACK;
        // TRUE is a success mark here and not a data handle, so there is nothing to free.
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(TRUE));
    }
    if (wType == XTYP_REQUEST) {
        std::optional<std::string> answer;
        if (service.request) answer = service.request(conversation.topic, item);
        std::lock_guard<std::mutex> guard(s.lock);
        if (!answer) {
            Fail(s, conversation.instance, DMLERR_NOTPROCESSED);
            return nullptr;
        }
        // The answer becomes a new data handle owned by the instance; the client frees it, or
        // DdeUninitialize does.
        HDDEDATA handle = MakeHandle<HDDEDATA>(s);
        s.data[Key(handle)] = std::move(*answer);
        s.owners[Key(handle)] = conversation.instance;
        return handle;
    }
    // Other transaction types end here and are reported as not processed.
    std::lock_guard<std::mutex> guard(s.lock);
    Fail(s, conversation.instance, DMLERR_NOTPROCESSED);
    return nullptr;
}
