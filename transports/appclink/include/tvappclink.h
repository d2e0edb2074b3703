// tvappclink (library id 107, TVAPPCLINK.DLL): 5250 sessions over an APPC
// conversation through one of two provider libraries.
#pragma once

#include "appcsession.h"

#define APPCLINKAPI TV_EXTERN_C TVAPI_EXPORT

// Provider kinds of ActConnDll.
#define APPC_PROVIDER_ROUTER 1
#define APPC_PROVIDER_WINAPPC 2

// 1 when the session is active; out[0] the session window, out[1] its
// request message 1124 + session.
APPCLINKAPI int WINAPI ActConnDll(int session, DWORD* out, int provider);
APPCLINKAPI int WINAPI DesactConnDll(int session, DWORD* out);
APPCLINKAPI int WINAPI SetParentWnd(int session, HWND window);
APPCLINKAPI int WINAPI SpecialFunction(APPC_SPECIAL_REQUEST* request);
APPCLINKAPI int WINAPI DiagConnect(DWORD a, DWORD b);
APPCLINKAPI LRESULT WINAPI WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
