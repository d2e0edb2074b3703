// Dialog templates written in memory: the common dialogs' standard
// layouts, in the binary form the dialog manager reads.
#pragma once

#include <platform/user.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace platform::commdlg {

// Builds a dialog template as a run of 16-bit words: the constructor writes the header, title and
// font, and each Item call appends one control. Get points into the vector, so a later Item may
// move the storage and leave that pointer stale.
class TemplateWriter {
public:
    TemplateWriter(DWORD style, short cx, short cy, const char* title) {
        DLGTEMPLATE head{};
        // DS_SETFONT tells the reader that a point size and a typeface name follow the title.
        head.style = style | DS_SETFONT;
        head.cx = cx;
        head.cy = cy;
        Put(&head, sizeof head);
        words_.push_back(0);  // menu
        words_.push_back(0);  // class
        Text(title);
        words_.push_back(8);
        Text("MS Shell Dlg");
    }
    void Item(WORD atom, int id, DWORD style, short x, short y, short cx, short cy, const char* text) {
        // Items must start on a 4-byte boundary, so an odd word count gets one word of padding.
        if (words_.size() % 2) words_.push_back(0);
        DLGITEMTEMPLATE it{};
        it.style = style | WS_CHILD;
        it.x = x;
        it.y = y;
        it.cx = cx;
        it.cy = cy;
        it.id = static_cast<WORD>(id);
        Put(&it, sizeof it);
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        Text(text);
        words_.push_back(0);
        ++count_;
        // Patching the count after each item keeps the header in step with what has been written.
        std::memcpy(reinterpret_cast<BYTE*>(words_.data()) + offsetof(DLGTEMPLATE, cdit), &count_, sizeof count_);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Put(const void* p, size_t n) {
        const auto* w = static_cast<const WORD*>(p);
        words_.insert(words_.end(), w, w + n / 2);
    }
    void Text(const char* s) {
        // The BYTE cast prevents sign extension: 0xE9 becomes 0x00E9, not 0xFFE9. A null s writes
        // just the terminator.
        for (; s && *s; ++s) words_.push_back(static_cast<BYTE>(*s));
        words_.push_back(0);
    }
    std::vector<WORD> words_;
    WORD count_ = 0;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083, kComboBox = 0x0085;


}  // namespace platform::commdlg
