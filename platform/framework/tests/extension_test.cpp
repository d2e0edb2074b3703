// Extension libraries: their classes and strings while loaded, nothing after.
#include <framework/afx.h>

#include <gtest/gtest.h>

TEST(ExtensionLibrary, JoinsAndLeavesTheResourceChain) {
    CString s;
    EXPECT_FALSE(s.LoadString(3000));
    HMODULE hExt = LoadLibraryA("TVFWEXT.DLL");
    ASSERT_NE(hExt, nullptr);
    ASSERT_TRUE(s.LoadString(3000));
    EXPECT_EQ(s, "From the extension");
    // The program's own strings come first.
    ASSERT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, "Hello from the table");
    EXPECT_EQ(AfxFindStringResourceHandle(3000), hExt);
    CObject* pOb = CRuntimeClass::CreateObject("CExtThing");
    ASSERT_NE(pOb, nullptr);
    delete pOb;
    EXPECT_TRUE(FreeLibrary(hExt));
    EXPECT_FALSE(s.LoadString(3000));
    EXPECT_EQ(CRuntimeClass::FromName("CExtThing"), nullptr);
}
