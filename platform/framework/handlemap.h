// Which C++ object stands for a handle.
//
// Permanent entries are objects that own, or were attached to, their
// handle. Temporary entries are wrappers made on demand for handles nobody
// attached; they own nothing and are deleted together, for every kind of
// handle, when the application is idle (AfxDeleteTempMaps).
//
// The maps are process-wide, as the framework serves one user-interface
// thread; a lock keeps them whole should another thread look a handle up.
#pragma once

#include <framework/afxdefs.h>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// The part every map shares: its place in the list idle time walks.
class TV_INTERNAL CHandleMapBase {
public:
    CHandleMapBase(const CHandleMapBase&) = delete;
    CHandleMapBase& operator=(const CHandleMapBase&) = delete;
    // Deletes this map's temporary wrappers.
    virtual void DeleteTemp() = 0;

protected:
    CHandleMapBase();
    virtual ~CHandleMapBase();
};

// Deletes the temporary wrappers of every handle map.
TV_INTERNAL void AfxDeleteTempMaps();

template <class Handle, class Object>
class CHandleMap final : public CHandleMapBase {
public:
    // Takes the handle out of a temporary wrapper before it is deleted, so
    // that its destructor leaves the handle alone.
    using ClearHandle = void (*)(Object*);
    explicit CHandleMap(ClearHandle pfnClear) : m_pfnClear(pfnClear) {}
    ~CHandleMap() override = default;

    Object* LookupPermanent(Handle h) const {
        if (h == nullptr) return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_permanent.find(h);
        return it == m_permanent.end() ? nullptr : it->second;
    }

    // The permanent object, else the temporary wrapper, made by `make(h)`
    // the first time the handle is asked for.
    template <class Make>
    Object* FromHandle(Handle h, Make make) {
        if (h == nullptr) return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto it = m_permanent.find(h); it != m_permanent.end()) return it->second;
        if (auto it = m_temporary.find(h); it != m_temporary.end()) return it->second;
        Object* p = make(h);
        m_temporary.emplace(h, p);
        return p;
    }

    // `p` stands for `h` from now on; a temporary wrapper of it goes.
    void SetPermanent(Handle h, Object* p) {
        Object* pTemp = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (auto it = m_temporary.find(h); it != m_temporary.end()) {
                pTemp = it->second;
                m_temporary.erase(it);
            }
            m_permanent[h] = p;
        }
        Discard(pTemp);
    }

    // Forgets `h` when `p` is the object standing for it.
    void RemovePermanent(Handle h, const Object* p) {
        if (h == nullptr) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == p) m_permanent.erase(it);
    }

    void DeleteTemp() override {
        std::unordered_map<Handle, Object*> temporary;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            temporary.swap(m_temporary);
        }
        for (auto& entry : temporary) Discard(entry.second);
    }

private:
    // Outside the lock: a destructor may look handles up again.
    void Discard(Object* p) {
        if (p == nullptr) return;
        m_pfnClear(p);
        delete p;
    }

    ClearHandle m_pfnClear;
    mutable std::mutex m_mutex;
    std::unordered_map<Handle, Object*> m_permanent;
    std::unordered_map<Handle, Object*> m_temporary;
};
