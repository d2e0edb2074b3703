// The cost of automation: a property get and a four-argument method
// through IDispatch::Invoke (argument coercion, the dispatch-map look-up,
// the typed call) beside the same calls made directly in C++.
#include <benchmark/benchmark.h>
#include <framework/afxdisp.h>

namespace {

class CBenchTarget : public CCmdTarget, public CAutomationTarget {
public:
    // Has to run before GetIDispatch is asked for the interface.
    CBenchTarget() { EnableAutomation(); }
    LONG m_value = 17;
    LONG Add4(LONG a, LONG b, LONG c, LONG d) { return a + b + c + d; }
    LONG GetValue() { return m_value; }
    void SetValue(LONG v) { m_value = v; }
    DECLARE_DISPATCH_MAP()
};

// The entries are numbered by position from 1, and the Invoke calls below rely on it: 1 is Value,
// 2 is Add4. An entry put in front would shift both.
BEGIN_DISPATCH_MAP(CBenchTarget, CAutomationTarget)
    DISP_PROPERTY_EX(CBenchTarget, "Value", GetValue, SetValue, VT_I4)
    DISP_FUNCTION(CBenchTarget, "Add4", Add4, VT_I4, VTS_I4 VTS_I4 VTS_I4 VTS_I4)
END_DISPATCH_MAP()

void BM_PropertyGetInvoke(benchmark::State& state) {
    CBenchTarget target;
    // FALSE asks for the pointer without a new reference, so there is no Release; target must
    // outlive disp.
    IDispatch* disp = target.GetIDispatch(FALSE);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        // A VT_I4 result owns no memory, so the loop needs no VariantClear.
        VARIANT r;
        disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
        benchmark::DoNotOptimize(r.lVal);
    }
}
BENCHMARK(BM_PropertyGetInvoke);

void BM_PropertyGetDirect(benchmark::State& state) {
    CBenchTarget target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(target.GetValue());
    }
}
BENCHMARK(BM_PropertyGetDirect);

void BM_Method4Invoke(benchmark::State& state) {
    CBenchTarget target;
    IDispatch* disp = target.GetIDispatch(FALSE);
    VARIANT args[4];
    // Invoke takes arguments last first, so args[0] is d and the call is Add4(4, 3, 2, 1). The sum
    // is 10, as in the direct call.
    for (int i = 0; i < 4; ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_I4;
        args[i].lVal = i + 1;
    }
    DISPPARAMS p = {args, nullptr, 4, 0};
    for (auto _ : state) {
        VARIANT r;
        disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
        benchmark::DoNotOptimize(r.lVal);
    }
}
BENCHMARK(BM_Method4Invoke);

void BM_Method4Direct(benchmark::State& state) {
    CBenchTarget target;
    LONG a = 1, b = 2, c = 3, d = 4;
    for (auto _ : state) {
        // Keeps a from being treated as the constant 1, so that the sum is not worked out in
        // advance.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(target.Add4(a, b, c, d));
    }
}
BENCHMARK(BM_Method4Direct);

}  // namespace

BENCHMARK_MAIN();
