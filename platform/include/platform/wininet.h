// Reading a file by URL, in the shape of the Windows internet API: a
// session, a file opened by URL within it, and reads of what has arrived.
//
// http, https and ftp only; nothing is cached. An HTTP error page is a file
// like any other (the caller reads its text); a host that cannot be found
// or reached, an unknown scheme or an FTP refusal fails the open. A body
// that ends before its announced length fails the read that reaches the
// cut with ERROR_INTERNET_CONNECTION_RESET. Calls block the calling thread;
// a peer that sends nothing for 30 seconds ends the transfer with
// ERROR_INTERNET_TIMEOUT.
#pragma once

#include <platform/types.h>

typedef void* HINTERNET;
typedef HINTERNET* LPHINTERNET;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_DONT_CACHE 0x04000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_TRANSFER_ASCII 0x00000001u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_EXTENDED_ERROR 12003

// A session; the agent name is sent as the HTTP user agent.
WINBASEAPI HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                                   DWORD dwFlags);
// Opens `lpszUrl`: returns once the peer has answered (headers read).
// lpszHeaders: extra request headers, lines ended by "\r\n"; a length of
// (DWORD)-1 reads it to its zero.
WINBASEAPI HINTERNET InternetOpenUrlA(HINTERNET hInternet, LPCSTR lpszUrl, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                                      DWORD dwFlags, DWORD_PTR dwContext);
// Waits for data: the bytes that can be read now, 0 at the end.
WINBASEAPI BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                           DWORD_PTR dwContext);
// Reads up to the count asked, waiting until that many came or the file
// ended; 0 read with TRUE is the end.
WINBASEAPI BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                                 LPDWORD lpdwNumberOfBytesRead);
WINBASEAPI BOOL InternetCloseHandle(HINTERNET hInternet);

#define InternetOpen InternetOpenA
#define InternetOpenUrl InternetOpenUrlA
