// A memory DC on a colour bitmap, and reference images kept as text beside
// the tests: one character per pixel, '.' for the background colour, '#'
// for anything else. TV_REGENERATE=1 rewrites the references from what
// the code draws now (look at the diff before committing it).
#pragma once

#include <platform/win32.h>

#include <gtest/gtest.h>
#include <tvtest/reference.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { Make(32, 32); }
    void TearDown() override {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Make(int w, int h) {
        width = w;
        height = h;
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The bitmap as text, '.' where the pixel is `background`.
    std::string Picture(COLORREF background = RGB(255, 255, 255)) const {
        std::string out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y) == background ? '.' : '#');
            out.push_back('\n');
        }
        return out;
    }
    void ExpectPicture(const std::string& name, COLORREF background = RGB(255, 255, 255)) const {
        tvtest::ExpectReference(TV_GDI_REFERENCE_DIR, name, Picture(background));
    }
    int Count(COLORREF color) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += GetPixel(dc, x, y) == color;
        return n;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int width = 0, height = 0;
};
