// tvctrls: the multi-column list box "TVListBox" and the bitmap button
// "TVBitmapButton". Loading the library registers both classes for the
// process; dialog templates name them and programs drive the list through
// the flat TVLB* exports. Exports by name, C linkage.
#pragma once

#include <platform/win32.h>

#define TVCTRLSAPI TV_EXTERN_C TVAPI_EXPORT

// Cell kinds of a list row.
#define TVLB_CELL_TEXT 0
#define TVLB_CELL_ICON 1

// Loads the bitmaps named by the button's text + "U", "D", "F", "X" from the
// dialog's module and sizes the button to the up bitmap; 1 when found.
TVCTRLSAPI int TVBBAutoLoad(HWND hDlg, int nID);

TVCTRLSAPI void TVLBEmpty(HWND hWnd);
TVCTRLSAPI int TVLBAddString(HWND hWnd, int nRow, int nColumn, LPCSTR lpszText);
TVCTRLSAPI int TVLBAddIcon(HWND hWnd, int nRow, int nColumn, UINT nIconId);
TVCTRLSAPI void TVLBSetColumnResizable(HWND hWnd, int nPosition, UINT bFlag);
TVCTRLSAPI void TVLBSetColumnMovable(HWND hWnd, int nPosition, UINT bFlag);
TVCTRLSAPI DWORD TVLBGetUserData(HWND hWnd, int nRow);
TVCTRLSAPI DWORD TVLBSetUserData(HWND hWnd, int nRow, DWORD dwValue);
TVCTRLSAPI void TVLBGetCellInfo(HWND hWnd, int nRow, int nColumn, UINT* pKind, UINT* pLength);
TVCTRLSAPI int TVLBGetCellData(HWND hWnd, int nRow, int nColumn, void* pBuffer);
TVCTRLSAPI int TVLBFindString(HWND hWnd, LPCSTR lpszText, int nLength, int nColumn, int nStartRow, UINT nFlags);
TVCTRLSAPI void TVLBResort(HWND hWnd, int nPosition);
