// The session's font and colour services answered by the view's records.
// (The session's settings header and the emulations' do not mix: this file
// sees the session's only.)
#include "viewhost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ViewHost, TheSessionReadsAndWritesTheViewsRecords) {
    CViewTnHost host;
    TnHost* previous = TN_SetHost(&host);
    g_tnFont.main = LOGFONTA{};
    g_tnFont.main.lfHeight = 18;
    g_tnFont.main.lfWidth = 9;
    g_tnFont.main.lfWeight = 400;
    std::strcpy(g_tnFont.main.lfFaceName, "Zarn");
    char text[80] = {};
    TN_Host().TNFONT_FormatFontText(TN_Host().TNFONT_CurrentViewFont(), text);
    EXPECT_STREQ(text, "Zarn, 18, 9, 400, 0, 0, 0, 0, 0");
    TNLOGFONT parsed{};
    TN_Host().TNFONT_ParseFontText(&parsed, text);
    EXPECT_EQ(parsed.lfHeight, 18);
    void* active = nullptr;
    void* defaults = nullptr;
    TN_Host().TNCOLORS_SelectTables(0, &active, &defaults);
    TN_Host().TNCOLORS_ParseColorPair(active, defaults, 9, "", "00112233");
    COLORREF fg = 0, bg = 0;
    TNCOLORPAIR* table = static_cast<TNCOLORPAIR*>(active);
    EXPECT_EQ(table[9].background, 0x00112233u);
    EXPECT_EQ(table[9].foreground, 0x0000FFFFu);
    EXPECT_EQ(TN_Host().TNCOLORS_FormatColorPair(active, 9, text), 1);
    EXPECT_STREQ(text, "0000FFFF, 00112233");
    TN_Host().TNCOLORS_ResetTables();
    EXPECT_EQ(table[9].background, 0u);
    (void)fg, (void)bg;
    TN_SetHost(previous);
}

}  // namespace
