// What the two socket connections, Telnet and rlogin, do alike to connect:
// their data records name the same fields.
#pragma once

#include "ptrsdefs.h"
#include "tnconn.h"
#include "tnconnlib.h"
#include "tnsession.h"

namespace tnconn {

// Opens the connection the record describes: 2 while an asynchronous
// connect is under way, 1 when connected, 0 on failure.
template <class Data>
int ConnectSocket(HWND window, Data* d) {
    if (!d->async) TN_Hourglass(window, 1);
    if (!Connect(1, &d->connection)) {
        d->id = InvalidID();
        return 0;
    }
    if (!d->async) d->id = d->connection.id;
    return d->async ? 2 : 1;
}

// 1 once the connection is ready (the session is then connected), else the
// connection's state, 0 for no connection.
template <class Data>
int CheckSocketReady(TNCONNECTION* c, const Data* d) {
    if (!d->id || !IsValidID(d->id)) return 0;
    DWORD state = 0;
    Status(d->id, nullptr, 0, &state);
    if (state != CONN_STATE_READY) return static_cast<int>(state);
    TN_ResetReceiveBuffer(c->receive);
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTING);
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    return 1;
}

}  // namespace tnconn
