// Typed calls into the connection library as PTRSDEFS_BindConnectionLibrary
// bound it. A call whose function is not bound fails as the library fails
// for an unknown connection, so a descriptor outliving the library never
// jumps through a null pointer.
#pragma once

#include "ptrsdefs.h"

#include <connapi/connapi.h>

namespace tnconn {

// Each wrapper looks up one slot of pCONN, casts it to the type of the library's own declaration
// and calls it, or returns a fixed fallback when the slot is null. TN_CONN_CALL builds both the
// slot index and the function type from one name, so the two stay in step. The slot is read again
// on each call, so binding or unbinding takes effect at once. Output parameters are left untouched
// when nothing is bound, except in GetErrorStr, which empties its buffer.
template <TnConnFunction F, typename Fn>
Fn* Bound() {
    // The cast checks nothing: an F and Fn naming different functions would still compile and call
    // through the wrong signature, so go through the macro or repeat one name in both places.
    return reinterpret_cast<Fn*>(pCONN[F]);
}

// Read, for example, tests and then calls pCONN[TNCONN_Read] as a CONNRead. The arguments appear
// only in the bound branch, so they are evaluated once or not at all.
#define TN_CONN_CALL(name, fallback, ...)                                       \
    (Bound<TNCONN_##name, decltype(::CONN##name)>()                             \
         ? Bound<TNCONN_##name, decltype(::CONN##name)>()(__VA_ARGS__)          \
         : (fallback))

inline int Startup(HANDLE* h) { return TN_CONN_CALL(Startup, 0, h); }
inline int Shutdown(HANDLE* h) { return TN_CONN_CALL(Shutdown, 0, h); }
inline int GetCaps(HANDLE* h, int kind, DWORD* result) { return TN_CONN_CALL(GetCaps, 0, h, kind, result); }
inline int InitConnectionData(DWORD type, void* block) { return TN_CONN_CALL(InitConnectionData, 0, type, block); }
inline int IsValidID(DWORD id) { return TN_CONN_CALL(IsValidID, 0, id); }
inline WORD InvalidID() { return static_cast<WORD>(TN_CONN_CALL(InvalidID, 0)); }
inline int SetFlag(DWORD id, WORD bits) { return TN_CONN_CALL(SetFlag, 0, id, bits); }
inline int ClearFlag(DWORD id, WORD bits) { return TN_CONN_CALL(ClearFlag, 0, id, bits); }
inline int Connect(DWORD type, void* block) { return TN_CONN_CALL(Connect, 0, type, block); }
inline int Disconnect(WORD* id) { return TN_CONN_CALL(Disconnect, 0, id); }
inline int TCPListen(CONNConnectionData* block) { return TN_CONN_CALL(TCPListen, 0, block); }
inline int TCPAccept(CONNConnectionData* block) { return TN_CONN_CALL(TCPAccept, 0, block); }
// Unbound, this returns 0 with *length as the caller set it, so check the result before using the
// length.
inline int Read(DWORD id, void* buffer, int* length) { return TN_CONN_CALL(Read, 0, id, buffer, length); }
inline int Write(DWORD id, const void* data, int* length) { return TN_CONN_CALL(Write, 0, id, data, length); }
inline int WriteSecret(DWORD id, const void* data, int* length) {
    return TN_CONN_CALL(WriteSecret, 0, id, data, length);
}
inline int ReadUrgent(DWORD id, BYTE* urgent) { return TN_CONN_CALL(ReadUrgent, 0, id, urgent); }
// The TelnetCmd wrappers fall back to 3 where the other calls use 0, so a nonzero result here does
// not mean the command was carried out.
inline int TelnetCmdAYT(DWORD id) { return TN_CONN_CALL(TelnetCmdAYT, 3, id); }
inline int TelnetCmdBreak(DWORD id) { return TN_CONN_CALL(TelnetCmdBreak, 3, id); }
inline int TelnetCmdCmd(DWORD id, BYTE first, BYTE second, DWORD* count) {
    return TN_CONN_CALL(TelnetCmdCmd, 3, id, first, second, count);
}
inline int TelnetCmdTransmitBinary(DWORD id, int ourSide, int on) {
    return TN_CONN_CALL(TelnetCmdTransmitBinary, 3, id, ourSide, on);
}
inline int TelnetCmdWindowSize(DWORD id) { return TN_CONN_CALL(TelnetCmdWindowSize, 3, id); }
inline DWORD TelnetState(DWORD id) { return TN_CONN_CALL(TelnetState, 0u, id); }
inline int GetErrorStr(DWORD code, char* buffer, int size) {
    // Written out by hand because the fallback must also leave a terminated string, which lets a
    // caller show the buffer without checking the result.
    if (!Bound<TNCONN_GetErrorStr, decltype(::CONNGetErrorStr)>()) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return Bound<TNCONN_GetErrorStr, decltype(::CONNGetErrorStr)>()(code, buffer, size);
}
inline int Error(HWND window, DWORD code) { return TN_CONN_CALL(Error, 0, window, code); }
inline int Status(DWORD id, char* buffer, int size, DWORD* state) {
    return TN_CONN_CALL(Status, 0, id, buffer, size, state);
}

#undef TN_CONN_CALL

}  // namespace tnconn
