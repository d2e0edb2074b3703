// "Printer Session Settings" where it reaches the printer (the private
// cupsd's queue): a new font kind sets the code pages up for that kind and
// ends the open job, and Select Font offers the faces the kind may use.
#include "outputfixture.h"
#include "prefrun.h"
#include "prtinterp.h"

#include <platform/commdlg.h>

#include <functional>
#include <set>
#include <string>

namespace {

using hptest::PrinterSession;

class PrefsOnAPrinter : public PrinterSession {
protected:
    int Run(const std::function<void(HWND)>& act) { return hptest::RunPrefDialog(drive, act); }
    static void Press(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    // The faces the font dialog that comes up next offers; it is cancelled.
    void FacesOfTheNextFontDialog(std::set<std::string>* faces) {
        drive.Later(10, [faces] {
            HWND d = Active();
            ASSERT_NE(d, nullptr);
            HWND list = GetDlgItem(d, cmb1);
            const int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char face[LF_FACESIZE] = "";
                SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(face));
                faces->insert(face);
            }
            Click(d, IDCANCEL);
        });
    }
};

TEST_F(PrefsOnAPrinter, ANewFontKindSetsUpItsCodePagesAndEndsTheOpenJob) {
    struct Case {
        int from, radio, to;
        uint32_t kindWord;
    } cases[] = {{1, 1000, 0, 109}, {0, 1002, 2, 108}, {2, 1001, 1, 108}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        g_settings.fontKind = static_cast<int16_t>(c.from);
        PRT_SetupCodePage();
        ASSERT_EQ(PRT_CodePageKind, c.from == 0 ? 109u : 108u);
        ASSERT_NE(PRT_OpenPrintJob(1), nullptr);
        ASSERT_TRUE(PRT_JobIsOpen());
        g_session->modified = 0;
        EXPECT_EQ(Run([&](HWND d) {
                      Press(d, c.radio);
                      Press(d, IDOK);
                  }),
                  1);
        EXPECT_EQ(g_settings.fontKind, c.to);
        EXPECT_EQ(PRT_CodePageKind, c.kindWord);
        EXPECT_FALSE(PRT_JobIsOpen());
        EXPECT_EQ(g_session->modified, 1);
    }
}

TEST_F(PrefsOnAPrinter, SelectFontOffersFixedPitchFacesOnlyUnderMonospace) {
    g_settings.fontKind = 1;
    PRT_SetField(Font().lfFaceName, "Liberation Mono");
    std::set<std::string> mono, all;
    Run([&](HWND d) {
        FacesOfTheNextFontDialog(&mono);
        Press(d, 1003);
        Press(d, 1002);
        FacesOfTheNextFontDialog(&all);
        Press(d, 1003);
        Press(d, IDCANCEL);
    });
    ASSERT_FALSE(mono.empty());
    EXPECT_TRUE(mono.count("Liberation Mono"));
    EXPECT_FALSE(mono.count("Liberation Sans"));
    EXPECT_FALSE(mono.count("Liberation Serif"));
    HDC dc = PRT_OpenPrintJob(0);
    ASSERT_NE(dc, nullptr);
    for (const std::string& face : mono) EXPECT_TRUE(PRT_PrinterHasFace(dc, face.c_str(), 1)) << face << " is not fixed pitch";
    EXPECT_TRUE(all.count("Liberation Sans"));
    EXPECT_TRUE(all.count("Liberation Mono"));
    for (const std::string& face : mono) EXPECT_TRUE(all.count(face)) << face;
    EXPECT_GT(all.size(), mono.size());
    // Cancelled both times: the font is as it was.
    EXPECT_STREQ(Font().lfFaceName, "Liberation Mono");
}

}  // namespace
