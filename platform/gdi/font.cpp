/*
 * Turns a LOGFONT into a sized FreeType face with Windows-style metrics, and keeps the table of
 * fonts the program adds itself. RealizeFont drives this: Resolve picks a file and face index from
 * the private table or else through the aliases and fontconfig, then the face is sized, measured
 * and cached in the Font. Glyph bitmaps are rendered later, when GlyphOf is first asked for each.
 * The private table is shared by the process and changed under GdiLock. Fontconfig is initialised
 * once, on the early thread or at the first lookup, and released at exit.
 */
#include "gdi/font.h"

#include <platform/internal/gdi_support.h>
#include <platform/kernel.h>

#include "kernel/hostpath.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include FT_WINFONTS_H

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace platform::gdi {

// The FreeType side of a FontFace, held behind a pointer so that font.h needs no FreeType headers.
struct FontFaceImpl {
    FT_Face face = nullptr;
    UINT codePage = 1252;  // from the LOGFONT's character set
    // When false, the face has no Unicode character map and is asked for the byte itself, or for
    // U+F000 plus the byte if it is a symbol face, instead of the code page's character.
    bool unicode = true;
    bool emboldenSynthetic = false;
    bool mono = false;
    // A symbol cmap: byte b sits at U+F000 + b.
    bool symbol = false;
    int baselineShift = 0;
    // Filled on demand by GlyphOf. Each glyph has its own allocation and is never replaced, so a
    // reference to it holds as long as the face does.
    std::array<std::unique_ptr<Glyph>, 256> glyphs;
};

namespace {

// One library serves the whole process. It is null if FreeType failed to start, which callers must
// check, and it is not shut down here, so faces can still be released late in the exit.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return library;
}

// One entry per face, not per file: the faces of a collection share hostPath and differ in index.
struct PrivateFont {
    std::string hostPath;
    std::string family;
    int index = 0;
    bool bold = false;
    bool italic = false;
    // A bitmap face's one strike: its cell; 0 for scalable faces.
    int height = 0;
    int width = 0;
    int count = 1;  // AddFontResource calls not yet undone
};

// Allocated once and never destroyed, so the table stays usable while other static objects are
// torn down at exit.
std::vector<PrivateFont>& PrivateFonts() {
    static auto* fonts = new std::vector<PrivateFont>();
    return *fonts;
}

// Classic Windows face names and the installed faces that stand in for them.
struct FaceAlias {
    const char* windowsName;
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"MS Sans Serif", "Liberation Sans"},  {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},          {"Helv", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},      {"Tahoma", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},            {"System", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"}, {"MS Serif", "Liberation Serif"},
    {"Tms Rmn", "Liberation Serif"},       {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    {"Terminal", "DejaVu Sans Mono"},      {"Fixedsys", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"}, {"Consolas", "DejaVu Sans Mono"},
};

struct Match {
    std::string path;
    int index = 0;
    std::string family;  // the face name to report
    bool boldFace = false;
};

// The private face of a family closest to the request: style first, then,
// among the strikes of a bitmap family, the cell height nearest the one
// asked for and, at equal height, the nearest width.
const PrivateFont* FindPrivate(const char* face, bool bold, bool italic, int height, int width) {
    // Points into the table, so the result holds only until a font is added or removed; Resolve
    // copies what it needs at once.
    const PrivateFont* best = nullptr;
    long long bestScore = -1;
    for (const PrivateFont& p : PrivateFonts()) {
        if (strcasecmp(p.family.c_str(), face) != 0) continue;
        // A matching weight counts 2 and a matching slant 1, in steps of a million, so bold
        // outranks italic and both outrank size.
        long long score = ((p.bold == bold) * 2 + (p.italic == italic)) * 1000000LL;
        if (p.height > 0) {
            const int dh = height > 0 ? std::abs(p.height - height) : 0;
            const int dw = width > 0 ? std::abs(p.width - width) : 0;
            // For height 13 and no width, a 13-pixel strike adds 999999 and a 16-pixel one 996999.
            // The caps keep the sum at 0 or above, so size never outweighs a style step, while one
            // pixel of height outweighs any width difference.
            score += 999999LL - std::min(dh, 999) * 1000LL - std::min(dw, 999);
        }
        // The strict comparison leaves a tie with the face added first.
        if (score > bestScore) {
            best = &p;
            bestScore = score;
        }
    }
    return best;
}

// fontconfig reads its whole configuration the first time it is asked
// anything, which takes milliseconds; a program about to show a window
// has it read on another thread while it starts. The configuration is
// released at exit (after that thread is done), which keeps leak checking
// meaningful.
struct FontconfigStart {
    std::once_flag once;
    bool ready = false;
    std::once_flag exitOnce;
    std::thread early;
};

FontconfigStart& Fontconfig() {
    static FontconfigStart* f = new FontconfigStart();  // the exit handler still uses it
    return *f;
}

void ReleaseFontconfigAtExit() {
    std::call_once(Fontconfig().exitOnce, [] {
        std::atexit([] {
            FontconfigStart& f = Fontconfig();
            // The thread must be joined before ready is read and FcFini runs, or it could still be
            // inside FcInit.
            if (f.early.joinable()) f.early.join();
            if (f.ready) FcFini();
        });
    });
}

// The first caller runs FcInit; others arriving meanwhile wait in call_once and then see the same
// result. A failure is remembered and not tried again.
bool FontconfigReady() {
    FontconfigStart& f = Fontconfig();
    ReleaseFontconfigAtExit();
    std::call_once(f.once, [&f] { f.ready = FcInit(); });
    return f.ready;
}

bool FontconfigMatch(const char* family, const LOGFONTA& lf, Match& out) {
    bool ready = FontconfigReady();
    if (!ready) return false;
    FcPattern* pattern = FcPatternCreate();
    if (family && *family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // The low two bits hold the pitch and the high four the family: 0x31 is FF_MODERN with
    // FIXED_PITCH. They choose a generic family only when no face name is given.
    int pitch = lf.lfPitchAndFamily & 3, fam = lf.lfPitchAndFamily & 0xF0;
    if (!(family && *family)) {
        const char* generic = fam == FF_ROMAN ? "serif" : (fam == FF_MODERN || pitch == FIXED_PITCH) ? "monospace" : "sans-serif";
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    }
    if (pitch == FIXED_PITCH) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    // A LOGFONT weight of 600 or more asks for bold and anything lower for regular. Resolve and
    // RealizeFont use the same threshold.
    FcPatternAddInteger(pattern, FC_WEIGHT, lf.lfWeight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // rules first, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    int index = 0, weight = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        // The strings belong to the match pattern, so they are copied before it is destroyed
        // below.
        out.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out.index = index;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(name);
        // Records whether the chosen file is really bold; if it is not and bold was asked for,
        // RealizeFont thickens the glyphs itself.
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) out.boldFace = weight >= FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(match);
    return ok;
}

bool Resolve(const LOGFONTA& lf, Match& out) {
    // A face name may fill all of lfFaceName with no terminator; the extra zero byte always ends
    // the copy.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (const PrivateFont* p = FindPrivate(face, bold, lf.lfItalic != 0, height, lf.lfWidth)) {
        out.path = p->hostPath;
        out.index = p->index;
        out.family = p->family;
        out.boldFace = p->bold;
        return true;
    }
    const char* family = face;
    for (const FaceAlias& a : kAliases)
        if (strcasecmp(a.windowsName, face) == 0) family = a.family;
    if (!FontconfigMatch(family, lf, out)) return false;
    if (face[0]) out.family = face;  // the caller's name is what GetTextFace reports
    return true;
}

// FreeType's 26.6 fixed point counts 64ths of a pixel. This rounds to the nearest, halves upwards:
// 416 is 6.5 pixels and gives 7.
int Round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

}  // namespace

// Defined here because destroying impl needs the complete FontFaceImpl. The FreeType face is a
// plain handle that impl would not release by itself.
FontFace::~FontFace() {
    if (impl && impl->face) FT_Done_Face(impl->face);
}

FontFace* RealizeFont(Font& font) {
    // A Font is realised once and the result reused. Failures return before realized is set, so
    // the next call tries again.
    if (font.realized) return font.realized.get();
    const LOGFONTA& lf = font.lf;
    Match m;
    FT_Library lib = Library();
    if (!lib || !Resolve(lf, m)) return nullptr;
    auto ff = std::make_shared<FontFace>();
    ff->impl = std::make_unique<FontFaceImpl>();
    FT_Face face = nullptr;
    if (FT_New_Face(lib, m.path.c_str(), m.index, &face) != 0) return nullptr;
    // From here the FontFace owns the face, and its destructor releases it.
    ff->impl->face = face;
    ff->family = m.family;
    ff->path = m.path;
    ff->faceIndex = m.index;
    ff->impl->codePage = CodePageOfCharSet(lf.lfCharSet);
    ff->impl->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // A Unicode map is preferred, then a symbol map, then whatever map comes first. GlyphOf,
    // GlyphIndexOf and the width loop all build their character codes from the flags set here, so
    // the four must agree.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        ff->impl->unicode = false;
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
            ff->impl->symbol = true;
        else if (face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
    }
    // The face's own character set: a bitmap font's from its header, a
    // symbol face's SYMBOL.
    // A Unicode face serves the set asked for.
    BYTE nativeCharSet = lf.lfCharSet;
    FT_WinFNT_HeaderRec fnt{};
    if (FT_Get_WinFNT_Header(face, &fnt) == 0)
        nativeCharSet = fnt.charset;
    else if (ff->impl->symbol)
        nativeCharSet = SYMBOL_CHARSET;
    TEXTMETRICA& tm = ff->tm;
    int requested = lf.lfHeight;
    // Height 0 asks for the default size, taken here as an em of 12 pixels.
    if (requested == 0) requested = -12;
    bool scalable = FT_IS_SCALABLE(face);
    if (!scalable && face->num_fixed_sizes > 0) {
        // Bitmap faces: the strike whose cell height is nearest.
        int want = requested < 0 ? -requested : requested;
        int best = 0, bestDiff = 1 << 30;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            int h = face->available_sizes[i].height;
            int diff = std::abs(h - want);
            if (diff < bestDiff) {
                bestDiff = diff;
                best = i;
            }
        }
        FT_Select_Size(face, best);
        tm.tmAscent = Round26(face->size->metrics.ascender);
        tm.tmDescent = -Round26(face->size->metrics.descender);
        tm.tmHeight = face->available_sizes[best].height;
        // The strike's cell height is the fixed value; if the rounded ascent and descent do not
        // add up to it, the descent absorbs the difference.
        if (tm.tmAscent + tm.tmDescent != tm.tmHeight) tm.tmDescent = tm.tmHeight - tm.tmAscent;
        tm.tmInternalLeading = 0;
    } else {
        TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        double upem = face->units_per_EM ? face->units_per_EM : 2048;
        // Without an OS/2 table the face's own ascender and descender serve. The descender is
        // negative below the baseline, hence the sign change.
        double winAscent = os2 ? os2->usWinAscent : face->ascender;
        double winDescent = os2 ? os2->usWinDescent : -face->descender;
        double em;
        // A negative height gives the em itself, a positive one the whole cell. With 2048 units
        // per em, ascent 1854 and descent 434, height 16 gives an em of 16 * 2048 / 2288, about
        // 14.32, so 14 pixels.
        if (requested < 0)
            em = -requested;
        else
            em = requested * upem / (winAscent + winDescent);
        int ppem = std::max(1, static_cast<int>(std::lround(em)));
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
        if (lf.lfWidth > 0 && os2 && os2->xAvgCharWidth > 0) {
            // A requested width stretches only the horizontal size. With an average width of 1024
            // in 2048 units at 16 pixels the natural width is 8, so asking for 6 sets 12 pixels
            // across and keeps 16 down.
            double natural = os2->xAvgCharWidth * ppem / upem;
            FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(std::lround(ppem * lf.lfWidth / natural)),
                               static_cast<FT_UInt>(ppem));
        }
        // Uses the unrounded em so that the cell comes out at the height asked for: the 14.32 em
        // above gives 13 and 3, together 16, where internal leading is then 16 - 14 = 2.
        tm.tmAscent = static_cast<LONG>(std::lround(winAscent * em / upem));
        tm.tmDescent = static_cast<LONG>(std::lround(winDescent * em / upem));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - ppem);
        // The typographic line height, gap included, less the cell already counted in tmHeight;
        // never below 0.
        if (os2) tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(
                     (os2->sTypoLineGap + os2->sTypoAscender - os2->sTypoDescender - winAscent - winDescent) * em / upem)));
        if (FT_IS_SFNT(face)) {
            ff->underlinePos = std::max(1, static_cast<int>(std::lround(-face->underline_position * em / upem)));
            ff->underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * em / upem)));
        }
        ff->strikePos = std::max(1, tm.tmAscent / 3);
    }
    if (!scalable) {
        ff->underlinePos = std::max(1, static_cast<int>(tm.tmDescent / 2));
        ff->strikePos = std::max(1, static_cast<int>(tm.tmAscent / 3));
    }
    // Only scalable faces are thickened; a bitmap face without a bold strike is shown as it is.
    ff->impl->emboldenSynthetic = lf.lfWeight >= FW_SEMIBOLD && !m.boldFace && scalable;
    ff->syntheticBold = ff->impl->emboldenSynthetic;
    if (scalable && face->size) {
        ff->ppemX = face->size->metrics.x_ppem;
        ff->ppemY = face->size->metrics.y_ppem;
    }
    bool fixed = FT_IS_FIXED_WIDTH(face);
    for (int c = 0; c < 256; ++c) {
        std::uint32_t code = CodePageToUnicode(ff->impl->codePage, static_cast<unsigned char>(c));
        if (!ff->impl->unicode) code = static_cast<std::uint32_t>(c) + (ff->impl->symbol ? 0xF000u : 0u);
        FT_UInt gi = FT_Get_Char_Index(face, code);
        int advance = 0;
        // A code the face lacks has glyph index 0, so it gets the width of the face's
        // missing-glyph shape. A glyph that fails to load counts as 0 wide.
        if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) == 0) advance = Round26(face->glyph->advance.x);
        // Leaves room for the added stroke thickness; zero-width glyphs stay at zero.
        if (ff->impl->emboldenSynthetic && advance > 0) advance += 1;
        ff->widths[static_cast<size_t>(c)] = advance;
    }
    int sum = 0, count = 0, maxWidth = 0;
    for (int c = 32; c < 127; ++c) {
        sum += ff->widths[static_cast<size_t>(c)];
        ++count;
        maxWidth = std::max(maxWidth, ff->widths[static_cast<size_t>(c)]);
    }
    for (int w : ff->widths) maxWidth = std::max(maxWidth, w);
    TT_OS2* os2 = scalable ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
    // A fixed-pitch face takes the width of x, others the OS/2 average scaled by the horizontal
    // size, so a requested width is reflected. Without that table it is the mean over codes 32 to
    // 126.
    if (fixed)
        tm.tmAveCharWidth = ff->widths['x'];
    else if (os2 && os2->xAvgCharWidth > 0)
        tm.tmAveCharWidth = static_cast<LONG>(std::lround(os2->xAvgCharWidth * face->size->metrics.x_ppem /
                                                          static_cast<double>(face->units_per_EM)));
    else
        tm.tmAveCharWidth = count ? sum / count : 0;
    tm.tmMaxCharWidth = maxWidth;
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x1F;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmCharSet = nativeCharSet;
    // The pitch bit of TEXTMETRIC is set for variable-pitch fonts.
    tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | (scalable ? TMPF_TRUETYPE | TMPF_VECTOR : 0) |
                                            (lf.lfPitchAndFamily & 0xF0));
    ff->underline = lf.lfUnderline != 0;
    ff->strikeOut = lf.lfStrikeOut != 0;
    // The Font shares ownership, so the pointer returned is good for as long as the Font keeps
    // this realisation.
    font.realized = ff;
    return ff.get();
}

std::uint32_t FontFace::UnicodeOf(unsigned char c) const {
    if (impl->symbol) return 0xF000u + c;
    return CodePageToUnicode(impl->codePage, c);
}

// Gives 0, the missing glyph, when the face has nothing for the code.
unsigned FontFace::GlyphIndexOf(unsigned char c) const {
    std::uint32_t code = CodePageToUnicode(impl->codePage, c);
    if (!impl->unicode) code = c + (impl->symbol ? 0xF000u : 0u);
    return FT_Get_Char_Index(impl->face, code);
}

const Glyph& FontFace::GlyphOf(unsigned char c) {
    auto& slot = impl->glyphs[c];
    if (slot) return *slot;
    // The slot is filled before anything can fail, so a glyph that cannot be loaded or rendered
    // stays cached as an empty one and is not tried again.
    slot = std::make_unique<Glyph>();
    FT_Face face = impl->face;
    std::uint32_t code = CodePageToUnicode(impl->codePage, c);
    if (!impl->unicode) code = c + (impl->symbol ? 0xF000u : 0u);
    FT_UInt gi = FT_Get_Char_Index(face, code);
    FT_Int32 flags = FT_LOAD_DEFAULT | (impl->mono ? FT_LOAD_TARGET_MONO : 0);
    if (FT_Load_Glyph(face, gi, flags) != 0) return *slot;
    // Must come before rendering, while the glyph is still an outline.
    if (impl->emboldenSynthetic) FT_GlyphSlot_Embolden(face->glyph);
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, impl->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return *slot;
    // The face has a single glyph slot that the next load overwrites, so the bitmap is copied out
    // into alpha.
    const FT_Bitmap& b = face->glyph->bitmap;
    Glyph& g = *slot;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.height = static_cast<int>(b.rows);
    g.alpha.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        for (int x = 0; x < g.width; ++x) {
            std::uint8_t v;
            // One-bit rows are packed with the leftmost pixel highest: x = 10 is bit 5 of byte 1.
            // They widen to 0 or 255, so callers see one format whatever the render mode.
            if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            else
                v = row[x];
            g.alpha[static_cast<size_t>(y) * g.width + x] = v;
        }
    }
    return g;
}

// ---- Private fonts -----------------------------------------------------------------

TV_INTERNAL int AddPrivateFont(const std::string& hostPath) {
    Guard guard(GdiLock());
    for (PrivateFont& p : PrivateFonts())
        if (p.hostPath == hostPath) {
            ++p.count;
            return 1;
        }
    FT_Library lib = Library();
    if (!lib) return 0;
    // A bitmap font file holds dozens of faces: the file is read once and
    // each face looked at in memory, not opened and read again per face.
    std::vector<FT_Byte> file;
    {
        // Opened at the end so that tellg gives the size; the read then starts again from the
        // front.
        std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
        if (!in) return 0;
        const std::streamoff size = in.tellg();
        if (size <= 0) return 0;
        file.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(file.data()), size)) return 0;
    }
    FT_Face face = nullptr;
    // FreeType reads from this buffer without copying it, so the vector must outlive each face
    // opened on it. The first open only learns how many faces there are.
    if (FT_New_Memory_Face(lib, file.data(), static_cast<FT_Long>(file.size()), 0, &face) != 0) return 0;
    int faces = static_cast<int>(face->num_faces);
    FT_Done_Face(face);
    int added = 0;
    for (int i = 0; i < faces; ++i) {
        // A face that will not open is skipped and the rest are still added. Faces without a
        // family name are left out too, as nothing could look them up.
        if (FT_New_Memory_Face(lib, file.data(), static_cast<FT_Long>(file.size()), i, &face) != 0) continue;
        if (face->family_name) {
            PrivateFont p;
            p.hostPath = hostPath;
            p.family = face->family_name;
            p.index = i;
            p.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            p.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
                p.height = face->available_sizes[0].height;
                p.width = face->available_sizes[0].width;
            }
            PrivateFonts().push_back(p);
            ++added;
        }
        FT_Done_Face(face);
    }
    return added;
}

// False means no entry had this path. A Font already realised from the file keeps its own open
// face and is not affected.
TV_INTERNAL bool RemovePrivateFont(const std::string& hostPath) {
    Guard guard(GdiLock());
    auto& fonts = PrivateFonts();
    bool found = false;
    for (auto it = fonts.begin(); it != fonts.end();) {
        if (it->hostPath == hostPath) {
            found = true;
            if (--it->count > 0) {
                ++it;
                continue;
            }
            it = fonts.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

TV_INTERNAL std::vector<std::string> PrivateFamilies() {
    Guard guard(GdiLock());
    std::vector<std::string> out;
    for (const PrivateFont& p : PrivateFonts()) out.push_back(p.family);
    return out;
}

TV_INTERNAL std::vector<std::string> FontFamilies() {
    std::vector<std::string> out;
    for (const FaceAlias& a : kAliases) out.push_back(a.windowsName);
    for (auto& p : PrivateFamilies()) out.push_back(p);
    if (!FontconfigReady()) return out;
    // An empty pattern matches every installed font; the object set limits what comes back to the
    // family name.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
                out.push_back(reinterpret_cast<const char*>(name));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    return out;
}

// Ignores case and builds the full list on each call, so it is costly inside a loop.
TV_INTERNAL bool FamilyKnown(const char* name) {
    for (const std::string& f : FontFamilies())
        if (strcasecmp(f.c_str(), name) == 0) return true;
    return false;
}

TV_INTERNAL void PrepareSystemFonts() {
    FontconfigStart& f = Fontconfig();
    // Registered before the thread starts, so the handler that joins it is already in place. Later
    // calls start nothing more.
    ReleaseFontconfigAtExit();
    static std::once_flag started;
    std::call_once(started, [&f] { f.early = std::thread([] { FontconfigReady(); }); });
}

}  // namespace platform::gdi

using namespace platform::gdi;

// The flags are ignored: every font goes into this process's private table. The result is the
// number of faces added, 0 on failure.
int AddFontResourceExA(LPCSTR name, DWORD, PVOID) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host = platform::kernel::HostPath(name);
    return AddPrivateFont(host);
}

int AddFontResourceA(LPCSTR name) { return AddFontResourceExA(name, FR_PRIVATE, nullptr); }

// The name must lead to the same host path as when the font was added, since entries are found by
// that path alone.
BOOL RemoveFontResourceExA(LPCSTR name, DWORD, PVOID) {
    if (!name) return FALSE;
    return RemovePrivateFont(platform::kernel::HostPath(name)) ? TRUE : FALSE;
}

BOOL RemoveFontResourceA(LPCSTR name) { return RemoveFontResourceExA(name, FR_PRIVATE, nullptr); }
