// Rectangle arithmetic.
#include <platform/user.h>

#include <algorithm>

// Works on RECTs whose right and bottom edges lie just outside the area, so right <= left or
// bottom <= top means nothing is covered. A null pointer gives FALSE, except in IsRectEmpty, which
// counts null as empty. The combining functions finish their result before storing it, so the
// destination may also be a source, and an empty result is stored as all zeros with FALSE.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc) return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) {
    if (!lprc) return FALSE;
    *lprc = {0, 0, 0, 0};
    return TRUE;
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (!lprcDst || !lprcSrc) return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

// Negative amounts shrink the rectangle; nothing stops the edges from crossing, which IsRectEmpty
// then reports as empty.
BOOL InflateRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left -= dx;
    lprc->top -= dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left += dx;
    lprc->top += dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) { return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top; }

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Touching edges share no area: {0,0,10,10} and {10,0,20,10} give left 10 and right 10, so
    // FALSE.
    if (r.right <= r.left || r.bottom <= r.top) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    // An empty source is left out, or its coordinates would still stretch the bounds.
    if (ea) {
        *lprcDst = *b;
        return TRUE;
    }
    if (eb) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b) return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // Only a cut across a whole side leaves a rectangle.
        if (i.top <= r.top && i.bottom >= r.bottom) {
            // Cutting {0,0,4,10} from {0,0,10,10} moves left to 4. A full cover moves it to right,
            // which the empty test below catches.
            if (i.left <= r.left) r.left = std::min(i.right, r.right);
            else if (i.right >= r.right) r.right = std::max(i.left, r.left);
        } else if (i.left <= r.left && i.right >= r.right) {
            if (i.top <= r.top) r.top = std::min(i.bottom, r.bottom);
            else if (i.bottom >= r.bottom) r.bottom = std::max(i.top, r.top);
        }
    }
    if (IsRectEmpty(&r)) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}
