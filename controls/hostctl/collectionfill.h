// The one rebuild of a collection from the engine's entries, for the
// profile and colour collections: it needs the control's whole type, which
// subobjects.h does not have.
#pragma once

#include "hostctl.h"

#include <cstring>
#include <memory>
#include <new>

template <class Entry, class Make>
BOOL CHostCtlCollection::RefreshFrom(int (hosteng::DisplayInterface::*countOf)(),
                                     int (hosteng::DisplayInterface::*fill)(Entry* entries, int maximum), Make make) {
    hosteng::DataBlock3270* block = m_owner->DataBlock();
    hosteng::DisplayInterface* engine = m_owner->Engine();
    if (block == nullptr || engine == nullptr || block->configurationLoaded == 0) {
        m_owner->Raise(kErrInternal);
        return FALSE;
    }
    const int count = (engine->*countOf)();
    if (count < 0) {
        m_owner->Raise(kErrBadConfig);
        return FALSE;
    }
    Clear(false);
    if (count == 0) {
        return TRUE;
    }
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[count]);
    if (!entries) {
        m_owner->Raise(kErrOutOfMemory);
        return FALSE;
    }
    std::memset(entries.get(), 0, sizeof(Entry) * static_cast<size_t>(count));
    int got = (engine->*fill)(entries.get(), count);
    if (got < 0) {
        m_owner->Raise(kErrBadConfig);
        return FALSE;
    }
    // An engine that answers more than it was asked for is not read past
    // the entries it was given.
    if (got > count) {
        got = count;
    }
    for (int i = 0; i < got; ++i) {
        CHostCtlItem* item = make(*block, entries[static_cast<size_t>(i)]);
        if (item == nullptr) {
            m_owner->Raise(kErrOutOfMemory);
            return FALSE;
        }
        Add(item);
    }
    return TRUE;
}
