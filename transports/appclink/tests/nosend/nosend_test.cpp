// A router that lacks a function the link calls is not taken: the
// activation fails and the library is let go.
#include "tvappclink.h"

#include <gtest/gtest.h>

namespace {

TEST(AppcNoSendData, ARouterWithoutSendDataIsRefused) {
    // The router beside this program answers that it is loaded, but has no
    // EHNAPPC_SendData.
    HMODULE router = LoadLibraryA("E32APPC.DLL");
    ASSERT_TRUE(router);
    EXPECT_TRUE(GetProcAddress(router, "DoubleQueue"));
    EXPECT_TRUE(GetProcAddress(router, "EHNAPPC_IsRouterLoaded"));
    EXPECT_FALSE(GetProcAddress(router, "EHNAPPC_SendData"));
    FreeLibrary(router);
    DWORD out[2] = {5, 5};
    EXPECT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 0);
    EXPECT_FALSE(GetModuleHandleA("E32APPC.DLL"));
    EXPECT_FALSE(FindWindowA("APPC5250Connection", nullptr));
}

}  // namespace
