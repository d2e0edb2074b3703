// The stand-in's side for tests: what tvappclink called, with the record's
// fields at the time, and the requests the data-stream side is to make.
#pragma once

#include "tvds5250.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvds5250sim {

struct Call {
    std::string function;   // "ProcessStatus", "ProcessLuLuData" ...
    int session = 0;
    int code = 0;           // record 20
    int indication = 0;     // record 30
    int reason = 0;         // record 3152
    int length = 0;         // record 12 (ProcessLuLuData)
    int what = 0;           // record 3208
    int request = 0;        // the request code ProcessGetStatus answered
    int state = 0;          // IntConvState
    std::vector<std::uint8_t> data;  // ProcessLuLuData: the bytes handed on
    std::string text;       // ProcessShowMess: the text
    std::chrono::steady_clock::time_point at;
};

TVAPI_EXPORT void Reset();
// The next ProcessGetStatus of `session` answers `code`.
TVAPI_EXPORT void QueueRequest(int session, int code);
// ... and first lets `fill` set the record's fields, as the caller does
// before it asks for a connect.
TVAPI_EXPORT void QueueRequestWith(int session, int code, std::function<void(APPC_SESSION*)> fill);
// ... answers 5 with `data` in the send buffer (at most its 8200 bytes),
// SndLength `length` (the data's own when -1) and the turn-around flag.
TVAPI_EXPORT void QueueSend(int session, const std::vector<std::uint8_t>& data, bool turnAround, int length = -1);
TVAPI_EXPORT std::vector<Call> Calls();
TVAPI_EXPORT std::vector<Call> CallsOf(const std::string& function);
// Waits (without pumping messages) until `done` holds; false after `ms`.
TVAPI_EXPORT bool WaitFor(const std::function<bool(const std::vector<Call>&)>& done, int ms);
// The record the last call of `session` was made with (null before any).
TVAPI_EXPORT APPC_SESSION* Record(int session);
// Forgets the record of `session` (the caller ended it).
TVAPI_EXPORT void Forget(int session);
// Called with each call as it is recorded, on the calling thread.
TVAPI_EXPORT void SetObserver(std::function<void(const Call&)> observer);

}  // namespace tvds5250sim
