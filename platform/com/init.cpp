// Apartments: a count per thread. Only apartment threading is offered, so
// every thread that calls in gets its own apartment and nothing crosses.
#include <platform/com.h>

namespace {
thread_local int t_initCount = 0;
thread_local int t_oleCount = 0;
// Tests: the next initialisation on this thread fails with this result.
thread_local HRESULT t_failNext = S_OK;
}  // namespace

STDAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
    if (FAILED(t_failNext)) {
        const HRESULT hr = t_failNext;
        t_failNext = S_OK;
        return hr;
    }
    // A free-threaded apartment would need marshalling we do not have; a
    // first request of that kind gets an apartment all the same, as the
    // suite's code only ever makes and calls objects on the thread that
    // asked. A later one that differs is refused as Windows refuses it.
    if (dwCoInit != COINIT_APARTMENTTHREADED && t_initCount > 0) {
        return RPC_E_CHANGED_MODE;
    }
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

STDAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

STDAPI_(void) CoUninitialize() {
    if (t_initCount > 0) {
        --t_initCount;
    }
}

STDAPI OleInitialize(LPVOID pvReserved) {
    HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
        return hr;
    }
    ++t_oleCount;
    return hr;
}

STDAPI_(void) OleUninitialize() {
    if (t_oleCount > 0) {
        --t_oleCount;
        CoUninitialize();
    }
}

TVCOM_API BOOL TvComIsInitialized() { return t_initCount > 0; }

TVCOM_API void TvComFailNextInitialize(HRESULT hr) { t_failNext = hr; }
