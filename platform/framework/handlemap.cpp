// The list of handle maps that idle time clears of temporary wrappers.
#include "handlemap.h"

#include <algorithm>

namespace {

struct MapList {
    std::mutex mutex;
    std::vector<CHandleMapBase*> maps;
};

// Made by the first map, so it outlives every map at exit.
MapList& Maps() {
    static MapList list;
    return list;
}

}  // namespace

CHandleMapBase::CHandleMapBase() {
    MapList& list = Maps();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.maps.push_back(this);
}

CHandleMapBase::~CHandleMapBase() {
    MapList& list = Maps();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.maps.erase(std::remove(list.maps.begin(), list.maps.end(), this), list.maps.end());
}

void AfxDeleteTempMaps() {
    std::vector<CHandleMapBase*> maps;
    {
        MapList& list = Maps();
        std::lock_guard<std::mutex> lock(list.mutex);
        maps = list.maps;
    }
    for (CHandleMapBase* pMap : maps) pMap->DeleteTemp();
}
