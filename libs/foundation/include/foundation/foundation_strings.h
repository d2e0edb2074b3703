// The library's texts for the connection windows' callers to show on their
// failures (LibraryLoadString); the library itself shows none of them.
#pragma once

#define IDS_FOUND_SOCKET_INIT 6
#define IDS_FOUND_TCP_WINDOW 7
#define IDS_FOUND_CONNECT_FAILED 8
#define IDS_FOUND_LISTEN_FAILED 9
#define IDS_FOUND_ACCEPT_FAILED 10
