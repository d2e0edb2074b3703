// The view's side of the session's services (TnHost): the terminal font's
// default, text form and current description, the colour tables and their
// text form, and the split-history switch. The frame derives its host from
// this one, so the session reads and writes the view's own records.
#pragma once

#include "tncolors.h"
#include "tnfont.h"
#include "tnhost.h"

void PSMGR_SetSplitHistory(int on);

class CViewTnHost : public TnHost {
public:
    void TNFONT_GetDefaultFont(TNLOGFONT* font) override { ::TNFONT_GetDefaultFont(nullptr, font); }
    void TNFONT_ParseFontText(TNLOGFONT* font, const char* text) override { ::TNFONT_ParseFontText(font, text); }
    void TNFONT_FormatFontText(const TNLOGFONT* font, char* buffer80) override {
        ::TNFONT_FormatFontText(font, buffer80);
    }
    const TNLOGFONT* TNFONT_CurrentViewFont() override { return &g_tnFont.main; }
    void TNCOLORS_ResetTables() override { ::TNCOLORS_ResetTables(); }
    void TNCOLORS_SelectTables(DWORD colourClass, void** active, void** defaults) override {
        TNCOLORPAIR* a = nullptr;
        const TNCOLORPAIR* d = nullptr;
        ::TNCOLORS_SelectTables(colourClass, &a, &d);
        *active = a;
        *defaults = const_cast<TNCOLORPAIR*>(d);
    }
    void TNCOLORS_ParseColorPair(void* active, void* defaults, int entry, const char* foreground,
                                 const char* background) override {
        ::TNCOLORS_ParseColorPair(static_cast<TNCOLORPAIR*>(active), static_cast<const TNCOLORPAIR*>(defaults), entry,
                                  foreground, background);
    }
    int TNCOLORS_FormatColorPair(void* active, int entry, char* buffer) override {
        return ::TNCOLORS_FormatColorPair(static_cast<const TNCOLORPAIR*>(active), entry, buffer);
    }
    void PSMGR_SetSplitHistory(int on) override { ::PSMGR_SetSplitHistory(on); }
};
