// The colour-scheme dialog: each item of a scheme gets a foreground and a
// background colour from two rows of colour boxes.
#include "core32_internal.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace {

constexpr int kDialog = 1;
constexpr int kEditDialog = 2;
constexpr int kList = 102, kSample = 103, kForeGroup = 104, kBackGroup = 105;
// The two rows adjoin: foreground boxes are 106 to 121 and background boxes 122 to 137. A box's id
// less its row's first id is therefore its index in the colour arrays, and `id < kFirstBack` tells
// the rows apart.
constexpr int kFirstFore = 106, kFirstBack = 122, kBoxes = 16;
constexpr int kDefault = 138, kEdit = 139, kReset = 140, kSelectAll = 142;
constexpr UINT kSetColour = 1025, kSetSelected = 1026;
constexpr UINT IDS_BACKGROUND = 71, IDS_COLOUR = 72, IDS_SAMPLE = 73;
// The top byte is 0x15, or 21, the first value past the indices that Resolve looks up as they are;
// from here on a value means the role's default.
constexpr COLORREF kSystemDefaults = 0x15000000;

// A COLORREF holds blue, green, red from high to low, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kPalette[kBoxes] = {0x000000, 0x000080, 0x008000, 0x800000, 0x008080, 0x800080,
                                       0x808000, 0x808080, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
                                       0x00FFFF, 0xFF00FF, 0xFFFF00, 0xC0C0C0};

struct DialogState {
    // The control id of the marked box in each row, not an index; 0 when no box matches or the
    // selected items differ.
    int currentFore = 0;
    int currentBack = 0;
    // Owned here: SampleColours replaces it at each request and Run deletes the last one.
    HBRUSH sample = nullptr;
    TVCOLORDLGDATA* data = nullptr;
    // A working copy, so that a cancelled dialog leaves the caller's pairs alone.
    std::vector<TVCOLORPAIR> pairs;
    COLORREF custom[kBoxes] = {};
    // The colours that the reset button puts back into `custom`.
    COLORREF palette[kBoxes] = {};
    // The caller's array, read by item index for as long as the dialog runs; it needs an entry for
    // each pair. The value 1 means that the item has one colour only.
    const DWORD* flags = nullptr;
    bool singleMode = false;
};

// System colour values (top byte an index, or above 20 the role's default)
// to the RGB they stand for now.
COLORREF Resolve(COLORREF value, bool fore) {
    // For example, 0x05000000 gives index 5 and that system colour, while 0x15000000 gives 21 and
    // so the window text or window colour. A zero top byte is a plain RGB value.
    const DWORD index = value >> 24;
    if (index == 0) return value;
    return GetSysColor(static_cast<int>(index > 20 ? (fore ? COLOR_WINDOWTEXT : COLOR_WINDOW) : index));
}

// Unlike Resolve, this keeps the index in the top byte beside the current RGB, so the pair goes on
// following the system colour. With a white window, 0x05000000 becomes 0x05FFFFFF, and a
// background of 0x15000000 becomes the same.
COLORREF DefaultRule(COLORREF value, bool fore) {
    const DWORD index = value < kSystemDefaults ? value >> 24 : (fore ? COLOR_WINDOWTEXT : COLOR_WINDOW);
    if (!index) return value;
    return (GetSysColor(static_cast<int>(index)) & 0xFFFFFF) | (index << 24);
}

// Null until Init has stored the state; the dialog procedure relies on that for messages that come
// before WM_INITDIALOG.
DialogState* StateOf(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// A box keeps its colour in its first extra window long, so the boxes themselves are the record of
// what each row shows.
COLORREF BoxColour(HWND dialog, int id) { return static_cast<COLORREF>(GetWindowLongA(GetDlgItem(dialog, id), 0)); }
void Mark(HWND dialog, int id, bool on) {
    if (id) SendDlgItemMessageA(dialog, id, kSetSelected, on, 0);
}

// Marks the first box that shows the colour and returns its id, or 0 when the row lacks it. With
// duplicate colours the lowest id wins. The old mark stays, so callers clear it first.
int Search(HWND dialog, int first, COLORREF value, bool fore) {
    const COLORREF colour = Resolve(value, fore);
    for (int id = first; id < first + kBoxes; ++id) {
        if (BoxColour(dialog, id) == colour) {
            Mark(dialog, id, true);
            return id;
        }
    }
    return 0;
}

std::vector<int> Selected(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    // The count is LB_ERR, a negative number, for a list without multiple selection; that gives an
    // empty result as well.
    if (count <= 0) return {};
    std::vector<int> items(static_cast<size_t>(count));
    const LRESULT got = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                     reinterpret_cast<LPARAM>(items.data()));
    items.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return items;
}

// Gives a colour only when the selected items agree on it; an empty selection and a mixed one both
// give nothing. Stored values are compared, not resolved ones, so 0x05FFFFFF and 0x00FFFFFF count
// as different even if they look alike.
std::optional<COLORREF> Shared(HWND dialog, const DialogState& s, bool fore) {
    const std::vector<int> items = Selected(dialog);
    std::optional<COLORREF> shared;
    for (int item : items) {
        // The list is filled from the name strings and may be longer than the pairs; items without
        // a pair are passed over.
        if (item < 0 || static_cast<size_t>(item) >= s.pairs.size()) continue;
        const COLORREF c = fore ? s.pairs[static_cast<size_t>(item)].foreground
                                : s.pairs[static_cast<size_t>(item)].background;
        if (!shared) shared = c;
        else if (*shared != c) return std::nullopt;
    }
    return shared;
}

int CaretItem(HWND dialog) { return static_cast<int>(SendDlgItemMessageA(dialog, kList, LB_GETCARETINDEX, 0, 0)); }

// True when the caret item is a single-colour one and at most one item is selected. It also
// guarantees that the caret is a valid index into `pairs`, which callers use without a check of
// their own.
bool SingleAlone(HWND dialog, const DialogState& s) {
    if (!s.flags) return false;
    const int caret = CaretItem(dialog);
    return Selected(dialog).size() <= 1 && caret >= 0 && static_cast<size_t>(caret) < s.pairs.size() &&
           s.flags[caret] == 1;
}

void SearchCurrent(HWND dialog, DialogState& s) {
    // Both old marks go first: the search may pick the same box again, and clearing afterwards
    // would wipe the new mark.
    Mark(dialog, s.currentFore, false);
    Mark(dialog, s.currentBack, false);
    const auto fore = Shared(dialog, s, true), back = Shared(dialog, s, false);
    s.currentFore = fore ? Search(dialog, kFirstFore, *fore, true) : 0;
    s.currentBack = back ? Search(dialog, kFirstBack, *back, false) : 0;
}

void SelectionChanged(HWND dialog, DialogState& s) {
    SearchCurrent(dialog, s);
    const bool single = SingleAlone(dialog, s);
    const int show = single ? SW_HIDE : SW_SHOW;
    ShowWindow(GetDlgItem(dialog, kForeGroup), show);
    for (int id = kFirstFore; id < kFirstFore + kBoxes; ++id) ShowWindow(GetDlgItem(dialog, id), show);
    SetDlgItemTextA(dialog, kBackGroup, CORE_String(single ? IDS_COLOUR : IDS_BACKGROUND).c_str());
    if (single) {
        SetDlgItemTextA(dialog, kSample, "");
        TVCOLORPAIR& pair = s.pairs[static_cast<size_t>(CaretItem(dialog))];
        // With the foreground row hidden, the background is the item's one colour. The foreground
        // follows it, and its mark must be searched again because SearchCurrent used the old
        // value.
        pair.foreground = pair.background;
        Mark(dialog, s.currentFore, false);
        s.currentFore = Search(dialog, kFirstFore, pair.foreground, true);
    } else {
        SetDlgItemTextA(dialog, kSample, CORE_String(IDS_SAMPLE).c_str());
    }
    // Repainting makes the sample ask for its colours again, which leads to SampleColours.
    InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
}

void ShowRow(HWND dialog, int first, const COLORREF* colours) {
    for (int i = 0; i < kBoxes; ++i) SendDlgItemMessageA(dialog, first + i, kSetColour, 1, static_cast<LPARAM>(colours[i]));
}

void Init(HWND dialog, DialogState& s) {
    // Stored before anything else, so that messages caused by the calls below already find the
    // state.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
    if (s.data->title) SetWindowTextA(dialog, s.data->title);
    HWND list = GetDlgItem(dialog, kList);
    int added = 0;
    // The second condition and the break at the largest id both guard against wrap-around, which
    // would otherwise restart at 0 and never end.
    for (UINT id = s.data->firstNameId; id <= s.data->lastNameId && id >= s.data->firstNameId; ++id) {
        char name[81] = "";
        if (LoadStringA(reinterpret_cast<HINSTANCE>(s.data->stringInstance), id, name, sizeof name) > 0) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            ++added;
        }
        if (id == 0xFFFFFFFFu) break;
    }
    // Selecting by message sends no LBN_SELCHANGE, so the marks for the first item are set by hand
    // further down.
    if (added) SendMessageA(list, LB_SETSEL, TRUE, 0);
    // In single mode a reset returns to the custom colours the caller handed in, otherwise to the
    // built-in palette.
    std::copy(std::begin(s.singleMode ? s.custom : kPalette), std::end(s.singleMode ? s.custom : kPalette),
              s.palette);
    // Sixteen zeros count as no custom colours given, so the background row starts from the
    // palette rather than all black.
    if (std::all_of(std::begin(s.custom), std::end(s.custom), [](COLORREF c) { return c == 0; }))
        std::copy(std::begin(s.palette), std::end(s.palette), s.custom);
    ShowRow(dialog, kFirstBack, s.custom);
    ShowRow(dialog, kFirstFore, s.singleMode ? s.custom : s.palette);
    if (!s.pairs.empty()) {
        s.currentFore = Search(dialog, kFirstFore, s.pairs[0].foreground, true);
        s.currentBack = Search(dialog, kFirstBack, s.pairs[0].background, false);
    }
    SetDlgItemTextA(dialog, kSample, CORE_String(IDS_SAMPLE).c_str());
    TVCenterWindow(dialog, GetWindow(dialog, GW_OWNER));
}

void BoxPressed(HWND dialog, DialogState& s, int id) {
    const bool fore = id < kFirstBack;
    int& current = fore ? s.currentFore : s.currentBack;
    if (current != id) Mark(dialog, current, false);
    const COLORREF colour = BoxColour(dialog, id);
    // The box's colour replaces the stored value whole, including any system colour index in its
    // top byte.
    for (int item : Selected(dialog)) {
        if (item < 0 || static_cast<size_t>(item) >= s.pairs.size()) continue;
        (fore ? s.pairs[static_cast<size_t>(item)].foreground : s.pairs[static_cast<size_t>(item)].background) = colour;
    }
    current = id;
    SetFocus(GetDlgItem(dialog, id));
    if (!fore && SingleAlone(dialog, s)) {
        TVCOLORPAIR& pair = s.pairs[static_cast<size_t>(CaretItem(dialog))];
        pair.foreground = pair.background;
        Mark(dialog, s.currentFore, false);
        s.currentFore = Search(dialog, kFirstFore, pair.foreground, true);
    }
    InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
}

void Defaults(HWND dialog, DialogState& s) {
    if (s.data->defaults) {
        for (int item : Selected(dialog)) {
            if (item < 0 || static_cast<size_t>(item) >= s.pairs.size()) continue;
            // Indexed like `pairs`, so the caller's defaults must have at least as many entries.
            const TVCOLORPAIR& d = s.data->defaults[item];
            s.pairs[static_cast<size_t>(item)] = {DefaultRule(d.foreground, true), DefaultRule(d.background, false)};
        }
    }
    SearchCurrent(dialog, s);
    InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
}

// The system colour chooser, on the library's own template, composes the
// colour of the current background box; the list's caret item takes it.
void Edit(HWND dialog, DialogState& s) {
    COLORREF before[kBoxes];
    std::copy(std::begin(s.custom), std::end(s.custom), before);
    CHOOSECOLORA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = dialog;
    chooser.hInstance = reinterpret_cast<HWND>(CORE_Instance());
    // CC_RGBINIT makes the chooser open on this colour; without a marked background box it opens
    // on black.
    chooser.rgbResult = s.currentBack ? BoxColour(dialog, s.currentBack) : 0;
    chooser.lpCustColors = s.custom;
    chooser.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLETEMPLATE;
    chooser.lpTemplateName = MAKEINTRESOURCE(kEditDialog);
    const BOOL chosen = ChooseColorA(&chooser);
    // The chooser keeps the custom colours it was given up to date; the
    // boxes show what the dialog will hand back.
    if (!std::equal(std::begin(s.custom), std::end(s.custom), before)) {
        ShowRow(dialog, kFirstBack, s.custom);
        if (s.singleMode) ShowRow(dialog, kFirstFore, s.custom);
    }
    if (!chosen) {
        TVCDErrReport(nullptr);
        return;
    }
    // Without a marked background box there is no slot to fill, so the chosen colour is dropped;
    // changes to the custom colours stay.
    if (!s.currentBack) return;
    const int slot = s.currentBack - kFirstBack;
    const COLORREF colour = chooser.rgbResult;
    s.custom[slot] = colour;
    SendDlgItemMessageA(dialog, s.currentBack, kSetColour, 1, static_cast<LPARAM>(colour));
    const int caret = CaretItem(dialog);
    TVCOLORPAIR* item = caret >= 0 && static_cast<size_t>(caret) < s.pairs.size() ? &s.pairs[static_cast<size_t>(caret)]
                                                                                 : nullptr;
    if (item) item->background = colour;
    if (s.singleMode) {
        // In single mode both rows show the custom colours, so the same slot changes in each:
        // background box 125 is slot 3, which is foreground box 109.
        const int fore = kFirstFore + slot;
        SendDlgItemMessageA(dialog, fore, kSetColour, 1, static_cast<LPARAM>(colour));
        if (fore == s.currentFore && item) item->foreground = colour;
    }
    InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
}

LRESULT SampleColours(HWND dialog, DialogState& s, HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    const auto sharedBack = Shared(dialog, s, false), sharedFore = Shared(dialog, s, true);
    // The marked box comes first, then a shared colour that no box shows, then the button face.
    // Without a foreground the text takes the background colour and disappears.
    COLORREF back = s.currentBack ? BoxColour(dialog, s.currentBack)
                    : sharedBack  ? Resolve(*sharedBack, false)
                                  : GetSysColor(COLOR_BTNFACE);
    COLORREF fore = s.currentFore ? BoxColour(dialog, s.currentFore) : sharedFore ? Resolve(*sharedFore, true) : back;
    SetTextColor(dc, fore);
    // The system does not free a brush returned for this message, so the previous one is deleted
    // here.
    if (s.sample) DeleteObject(s.sample);
    s.sample = CreateSolidBrush(back);
    return reinterpret_cast<LRESULT>(s.sample);
}

int Run(HWND owner, TVCOLORDLGDATA* data, const DWORD* flags) {
    if (!data) return 0;
    auto* s = new (std::nothrow) DialogState{};
    if (!s) return 0;
    s->data = data;
    if (data->count > 0 && data->pairs) s->pairs.assign(data->pairs, data->pairs + data->count);
    std::copy(std::begin(data->custom), std::end(data->custom), s->custom);
    s->flags = flags;
    s->singleMode = flags != nullptr;
    const INT_PTR result = DialogBoxParamA(CORE_Instance(), MAKEINTRESOURCE(kDialog), owner, ColorDlgProc,
                                           reinterpret_cast<LPARAM>(s));
    if (result == 1) {
        // The copy has as many pairs as the caller passed in, so it fits; with none it writes
        // nothing.
        std::copy(s->pairs.begin(), s->pairs.end(), data->pairs);
        std::copy(std::begin(s->custom), std::end(s->custom), data->custom);
    }
    if (s->sample) DeleteObject(s->sample);
    delete s;
    // -1 means that the dialog could not be created; a cancel gives 0, as do missing data and lack
    // of memory.
    return result == -1 ? -1 : result == 1 ? 1 : 0;
}

}  // namespace

INT_PTR CALLBACK ColorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        Init(dialog, *reinterpret_cast<DialogState*>(lParam));
        return TRUE;
    }
    DialogState* s = StateOf(dialog);
    if (!s) return FALSE;
    switch (msg) {
    case WM_CTLCOLORSTATIC:
        // WM_CTLCOLORSTATIC is one of the messages whose result a dialog procedure returns
        // directly, so the brush handle goes back as it is.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kSample))
            return SampleColours(dialog, *s, reinterpret_cast<HDC>(wParam));
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= kFirstFore && id < kFirstBack + kBoxes) {
            if (HIWORD(wParam) == 0) BoxPressed(dialog, *s, id);
            return TRUE;
        }
        switch (id) {
        case kList:
            if (HIWORD(wParam) == LBN_SELCHANGE) SelectionChanged(dialog, *s);
            return TRUE;
        case kDefault:
            Defaults(dialog, *s);
            return TRUE;
        case kReset:
            std::copy(std::begin(s->palette), std::end(s->palette), s->custom);
            ShowRow(dialog, kFirstBack, s->custom);
            ShowRow(dialog, kFirstFore, s->custom);
            // The boxes now show other colours, so the marks are searched again; the items' own
            // colours are not reset.
            SelectionChanged(dialog, *s);
            return TRUE;
        case kSelectAll:
            SendDlgItemMessageA(dialog, kList, LB_SETSEL, TRUE, -1);
            return TRUE;
        case kEdit:
            Edit(dialog, *s);
            return TRUE;
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

int TVColorDlg(HWND owner, TVCOLORDLGDATA* data) { return Run(owner, data, nullptr); }

int TVColorDlgSingleColor(HWND owner, TVCOLORDLGDATA* data, const DWORD* flags) { return Run(owner, data, flags); }
