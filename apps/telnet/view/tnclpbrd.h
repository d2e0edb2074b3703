// The clipboard of the terminal: copies of the selection (screen, history
// or both) as text, and the paste that types the clipboard's text into the
// session in pieces paced by the frame's timer 10.
#pragma once

#include <platform/types.h>

#include <string>

// The frame's timer that paces a paste.
constexpr UINT_PTR TNCLPBRD_PASTE_TIMER = 10;
// The most text a paste takes, tabs expanded.
constexpr long long TNCLPBRD_MAX_PASTE = 524288;
// A Line paste sends at most this much per tick.
constexpr int TNCLPBRD_PIECE = 512;

void TNCLPBRD_CopyScreenSelection(HWND window, void* graphicsContext);
// The selected cells of the graphics (with the text drawn into them) as a
// bitmap on the open clipboard, which it closes.
struct TVREGCONTEXT;
void TNCLPBRD_CopyGraphics(HWND window, TVREGCONTEXT* context, const RECT& cells, BOOL dib);
void TNCLPBRD_CopyHistorySelection(HWND window);
void TNCLPBRD_CopyHistoryAndScreenSelection(HWND window, HWND frame);
// The Copy command: the copy the selection's two results ask for; the
// command is enabled while either is non-empty.
BOOL TNCLPBRD_CanCopy();
void TNCLPBRD_Copy(HWND window, HWND frame);
// Select All of the terminal (229), the history (230) or both (231), while connected.
void TNCLPBRD_SelectAll(UINT command);
// Paste (enabled while the clipboard holds text) and its steps.
BOOL TNCLPBRD_CanPaste();
void TNCLPBRD_Paste(HWND window);
void TNCLPBRD_PasteStep(HWND window, UINT_PTR timer);
BOOL TNCLPBRD_IsPasting();
void TNCLPBRD_LoadTranslationTables();
// A table of 256 bytes (null: none) for "C2T" (to the terminal, 0) or "T2C" (1).
void TNCLPBRD_SetTranslationTable(int which, const BYTE* table);
// Table 0 (C2T) or 1 (T2C); null when not loaded.
const BYTE* TNCLPBRD_Table(int which);

// Building blocks.
void TNCLPBRD_GetScreenRowText(HWND window, std::string& dst, int row, int first, int end, BOOL lineEnd);
void TNCLPBRD_GetHistoryRowText(HWND window, std::string& dst, int row, int first, int end, BOOL lineEnd);
std::string TNCLPBRD_BlanksToTabs(const std::string& text, int minimum);
// The length of the text with every tab made `width` blanks, in 64 bits.
long long TNCLPBRD_ExpandedLength(const std::string& text, int width);
std::string TNCLPBRD_ExpandTabs(const std::string& text, int width);
std::string TNCLPBRD_CutLinesToWidth(const std::string& text, int width);
void TNCLPBRD_Translate(std::string& text, const BYTE* table);
