// The handle map behind FromHandle: permanent objects win over temporary
// wrappers, attaching retires a wrapper, and idle time deletes the wrappers
// of every map, each letting go of its handle first.
#include <framework/afxwin.h>

#include "../handlemap.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions, and separately those that happen while a handle is still held, so the tests
// can see when a map deletes its wrappers and whether it cleared them first. Make and Clear are
// the callbacks through which a map creates and detaches a wrapper. The handles are just addresses
// of the fixture's integers, compared and not used as real resources.
struct Wrapper {
    explicit Wrapper(int* h) : handle(h) {}
    ~Wrapper() {
        ++destroyed;
        if (handle != nullptr) ++destroyedHoldingHandle;
    }
    int* handle;
    static inline int destroyed = 0;
    static inline int destroyedHoldingHandle = 0;
};

using WrapperMap = CHandleMap<int*, Wrapper>;

class HandleMap : public ::testing::Test {
protected:
    // The counters are static and outlive a test, so they start from zero again here.
    void SetUp() override { Wrapper::destroyed = Wrapper::destroyedHoldingHandle = 0; }
    static Wrapper* Make(int* h) { return new Wrapper(h); }
    static void Clear(Wrapper* p) { p->handle = nullptr; }
    int a = 0, b = 0, c = 0;
};

TEST_F(HandleMap, TemporaryWrappersAreMadeOnceAndPermanentObjectsWin) {
    WrapperMap map(&Clear);
    EXPECT_EQ(map.FromHandle(nullptr, &Make), nullptr);
    Wrapper* pTemp = map.FromHandle(&a, &Make);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(map.FromHandle(&a, &Make), pTemp);
    EXPECT_EQ(map.LookupPermanent(&a), nullptr) << "a wrapper is not a permanent object";

    Wrapper owner(&a);
    map.SetPermanent(&a, &owner);
    // The count is the wrapper made by the first FromHandle. The owner lives on the stack and is
    // not the map's to delete.
    EXPECT_EQ(Wrapper::destroyed, 1) << "attaching retires the wrapper";
    EXPECT_EQ(Wrapper::destroyedHoldingHandle, 0);
    EXPECT_EQ(map.LookupPermanent(&a), &owner);
    EXPECT_EQ(map.FromHandle(&a, &Make), &owner);

    Wrapper stranger(&a);
    map.RemovePermanent(&a, &stranger);
    EXPECT_EQ(map.LookupPermanent(&a), &owner) << "only the object standing for the handle removes it";
    map.RemovePermanent(&a, &owner);
    EXPECT_EQ(map.LookupPermanent(&a), nullptr);
    // The one wrapper is already gone, so nothing is left to delete and the count stays at 1.
    map.DeleteTemp();
    EXPECT_EQ(Wrapper::destroyed, 1);
}

TEST_F(HandleMap, IdleTimeDeletesTheWrappersOfEveryMap) {
    WrapperMap first(&Clear), second(&Clear);
    first.FromHandle(&a, &Make);
    first.FromHandle(&b, &Make);
    second.FromHandle(&c, &Make);
    Wrapper owner(&c);
    // The same handle has a permanent object in this map and a temporary wrapper in the other,
    // since maps do not share entries.
    first.SetPermanent(&c, &owner);

    CWinApp app("HandleMapTest");
    EXPECT_FALSE(app.OnIdle(1));
    // The three are the wrappers for a and b in the first map and for c in the second.
    EXPECT_EQ(Wrapper::destroyed, 3);
    EXPECT_EQ(Wrapper::destroyedHoldingHandle, 0) << "each wrapper let go of its handle before it went";
    EXPECT_EQ(first.LookupPermanent(&c), &owner) << "permanent objects stay";
    // The wrapper for c was deleted, so this call makes a new one, the fourth to be destroyed
    // below.
    EXPECT_NE(second.FromHandle(&c, &Make), nullptr);
    AfxDeleteTempMaps();
    EXPECT_EQ(Wrapper::destroyed, 4);
}

TEST_F(HandleMap, TheApplicationsExitDeletesTheWrappersMadeSinceTheLastIdleTime) {
    WrapperMap map(&Clear);
    map.FromHandle(&a, &Make);
    CWinApp app("HandleMapExit");
    app.ExitInstance();
    EXPECT_EQ(Wrapper::destroyed, 1);
    EXPECT_EQ(Wrapper::destroyedHoldingHandle, 0);
}

TEST_F(HandleMap, AMapGoneIsNoLongerCleared) {
    {
        WrapperMap gone(&Clear);
        gone.FromHandle(&a, &Make);
        gone.DeleteTemp();
    }
    // The map has left its scope, so this call must no longer reach it. The count of 1 comes from
    // its own DeleteTemp.
    AfxDeleteTempMaps();
    EXPECT_EQ(Wrapper::destroyed, 1);
}

}  // namespace
