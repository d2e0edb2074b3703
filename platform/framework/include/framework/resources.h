// The resource chain: resource look-ups search the program's resource
// module and then each registered extension library, newest first.
#pragma once

#include <framework/afxdefs.h>

AFX_EXPORT HINSTANCE AfxGetResourceHandle();
AFX_EXPORT void AfxSetResourceHandle(HINSTANCE hInstResource);
AFX_EXPORT HINSTANCE AfxGetInstanceHandle();
AFX_EXPORT void AfxSetInstanceHandle(HINSTANCE hInstance);

// The module in the chain that holds the resource, or null.
AFX_EXPORT HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
AFX_EXPORT HINSTANCE AfxFindStringResourceHandle(UINT nID);

// Extension libraries join the chain for their lifetime.
AFX_EXPORT void AfxAddResourceModule(HINSTANCE hModule);
AFX_EXPORT void AfxRemoveResourceModule(HINSTANCE hModule);

// Loads a string from the chain into a buffer; the length, 0 when absent.
AFX_EXPORT int AfxLoadString(UINT nID, LPSTR lpszBuf, UINT nMaxBuf = 256);
