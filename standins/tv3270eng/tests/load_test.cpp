// The engines as their hosts reach them: loaded by library id, the two
// entries bound by name.
#include "displayinterface.h"

#include <tvtoolbox.h>

#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

TEST(EngineLoad, BothEnginesLoadByIdAndAnswerTheirInterface) {
    struct Case {
        TVLIBID id;
        size_t blockSize;
    };
    // Both engines go through the same steps in one process, the first being released before the
    // second is loaded.
    const Case cases[] = {{231, sizeof(hosteng::DataBlock3270)}, {232, sizeof(hosteng::DataBlock5250)}};
    for (const Case& c : cases) {
        DWORD error = 0;
        HINSTANCE module = TVLoadLibraryById(c.id, 1, TRUE, &error);
        ASSERT_NE(module, nullptr) << c.id << " error " << error;
        // The lookup is by plain name, so both libraries must export exactly these two names.
        auto get = reinterpret_cast<GETDISPLAYINTERFACEPROC>(GetProcAddress(module, "GetDisplayInterface"));
        auto clear = reinterpret_cast<CLEARDISPLAYINTERFACEPROC>(GetProcAddress(module, "ClearDisplayInterface"));
        ASSERT_NE(get, nullptr);
        ASSERT_NE(clear, nullptr);
        hosteng::DisplayInterface* display = get(nullptr);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->Open(nullptr, "", 1, 1));
        // The session counts as ready straight after Open, with no window made and no host
        // connected.
        EXPECT_TRUE(display->IsSessionReady());
        EXPECT_NE(display->GetSessionData(), nullptr);
        // The display's code lives in the module, so it must be deleted there before FreeLibrary
        // lets the module go.
        clear(0, display);
        FreeLibrary(module);
    }
}

}  // namespace
