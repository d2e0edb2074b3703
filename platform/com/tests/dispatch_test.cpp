// IDispatch over the probe control's dispatch map, its events, and the
// VARIANT coercions the arguments go through.
#include <thread>

#include "comtest.h"

using namespace comtest;

namespace {

class ProbeControl : public Apartment {
protected:
    // The order matters: OLE must be up before the module registers itself, and the class must be
    // registered before CoCreateInstance can find it.
    void SetUp() override {
        Apartment::SetUp();
        ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&disp)));
    }
    void TearDown() override {
        // The control goes before the base tears down, while OLE is still initialised and so that
        // its module can count as unused. The pointer is null if SetUp stopped early.
        if (disp != nullptr) {
            disp->Release();
        }
        Apartment::TearDown();
    }

    // Any failure of GetIDsOfNames comes back as DISPID_UNKNOWN, so the seed 12345 is only seen if
    // the call claims success without writing an id.
    DISPID Id(const char* name) {
        std::u16string w = Wide(name);
        LPOLESTR names[1] = {W(w)};
        DISPID id = 12345;
        HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        return SUCCEEDED(hr) ? id : DISPID_UNKNOWN;
    }

    // A property put must name its value argument DISPID_PROPERTYPUT. Passing named as false
    // leaves that name out, to provoke the refusal. The variant stays the caller's and is not
    // cleared here.
    HRESULT Put(DISPID id, VARIANT value, bool named = true) {
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS p = {&value, named ? &put : nullptr, 1, named ? 1u : 0u};
        return disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &excep, &argErr);
    }
    HRESULT Get(DISPID id, VARIANT* result) {
        DISPPARAMS p = {nullptr, nullptr, 0, 0};
        return disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &p, result, &excep, &argErr);
    }
    // Takes arguments in declared order and turns them round, as DISPPARAMS wants the last one
    // first: {1, 2, 3, 4} is sent as {4, 3, 2, 1}. Positions reported in argErr therefore count
    // from the last argument.
    HRESULT Call(DISPID id, std::vector<VARIANT> argsInOrder, VARIANT* result) {
        std::vector<VARIANT> reversed(argsInOrder.rbegin(), argsInOrder.rend());
        DISPPARAMS p = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, result, &excep, &argErr);
    }

    static VARIANT I4(LONG v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    // A BSTR variant the test keeps alive in `texts`.
    VARIANT Str(const char* s) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        x.bstrVal = TvSysAllocStringA(s);
        // The string is freed by the fixture's destructor, so the variant must not go through
        // VariantClear as well.
        texts.push_back(x.bstrVal);
        return x;
    }

    IDispatch* disp = nullptr;
    // Shared by all the helpers, and none of them clears it: a test that reads it after several
    // calls calls TvClearExcepInfo in between.
    EXCEPINFO excep{};
    // Starts at 99, which is no argument's index in these tests, so a call that never writes it
    // cannot pass for a right answer.
    UINT argErr = 99;
    std::vector<BSTR> texts;

public:
    ~ProbeControl() override {
        for (BSTR b : texts) {
            SysFreeString(b);
        }
        TvClearExcepInfo(&excep);
    }
};

}  // namespace

TEST_F(ProbeControl, NamesInAnyCaseAndBaseEntriesByNumberAndName) {
    EXPECT_EQ(dispidCount, Id("Count"));
    EXPECT_EQ(dispidCount, Id("cOUNT"));
    EXPECT_EQ(dispidAdd4, Id("ADD4"));
    EXPECT_EQ(dispidBaseValue, Id("basevalue"));
    EXPECT_EQ(dispidBaseName, Id("BaseName"));
    EXPECT_EQ(DISPID_UNKNOWN, Id("NoSuchMember"));

    VARIANT r;
    // The base class's entries also answer to these numbers: 0x10001 is the long 40 and 0x10002
    // the text "base". The two numbers tried last have no entry behind them and must be refused,
    // not mapped to a neighbour.
    ASSERT_EQ(S_OK, Get(0x10001, &r));
    EXPECT_EQ(VT_I4, r.vt);
    EXPECT_EQ(40, r.lVal);
    ASSERT_EQ(S_OK, Get(0x10002, &r));
    EXPECT_EQ(VT_BSTR, r.vt);
    EXPECT_EQ("base", Text(r.bstrVal));
    // Frees the string before r is used again.
    VariantClear(&r);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(0x10003, &r));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(0x20001, &r));
}

TEST_F(ProbeControl, InvokeAnswersAsTheTableSays) {
    struct Case {
        const char* what;
        // Held as a function so that the call runs inside the loop, after excep has been cleared,
        // and not while the table is being built.
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    VARIANT r;
    // Needed because the loop clears r after each case, also after those that never write to it.
    VariantInit(&r);
    // The rows share one control and run in order, so they build on each other: Count becomes 5,
    // the refused 6 leaves it, "12" makes it 12, and the refused "x" leaves that. The read after
    // the loop depends on this order.
    std::vector<Case> cases = {
        {"put with DISPID_PROPERTYPUT", [&] { return Put(dispidCount, I4(5)); }, S_OK},
        {"put without DISPID_PROPERTYPUT", [&] { return Put(dispidCount, I4(6), false); }, DISP_E_PARAMNOTFOUND},
        {"text \"12\" to a long", [&] { return Put(dispidCount, Str("12")); }, S_OK},
        {"text \"x\" to a long", [&] { return Put(dispidCount, Str("x")); }, DISP_E_TYPEMISMATCH},
        {"too few arguments", [&] { return Call(dispidAdd4, {I4(1), I4(2), I4(3)}, &r); }, DISP_E_BADPARAMCOUNT},
        {"too many arguments", [&] { return Call(dispidAdd4, {I4(1), I4(2), I4(3), I4(4), I4(5)}, &r); },
         DISP_E_BADPARAMCOUNT},
        {"a property get with an argument", [&] { return Call(dispidCount, {I4(1)}, &r); }, DISP_E_BADPARAMCOUNT},
        {"a read-only write", [&] { return Put(dispidReadOnly, I4(1)); }, DISP_E_EXCEPTION},
        {"an unknown dispid", [&] { return Get(77, &r); }, DISP_E_MEMBERNOTFOUND},
        {"an argument that cannot be a long", [&] { return Call(dispidAdd4, {I4(1), Str("two"), I4(3), I4(4)}, &r); },
         DISP_E_TYPEMISMATCH},
    };
    for (auto& c : cases) {
        TvClearExcepInfo(&excep);
        EXPECT_EQ(c.expected, c.call()) << c.what;
        VariantClear(&r);
    }
    // The text "12" stood as 12; "x" changed nothing.
    ASSERT_EQ(S_OK, Get(dispidCount, &r));
    EXPECT_EQ(VT_I4, r.vt);
    EXPECT_EQ(12, r.lVal);
    // The bad argument is the second of four: index 2 counted from the last.
    EXPECT_EQ(S_OK, Call(dispidAdd4, {I4(1), Str("2"), I4(3), I4(4)}, &r));
    // Four different digits show the order of arrival: arguments taken the wrong way round would
    // give 4321. The text "2" is coerced to a long on the way.
    EXPECT_EQ(1234, r.lVal);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(dispidAdd4, {I4(1), Str("two"), I4(3), I4(4)}, &r));
    EXPECT_EQ(2u, argErr);
    // A read-only write says why.
    TvClearExcepInfo(&excep);
    EXPECT_EQ(DISP_E_EXCEPTION, Put(dispidReadOnly, I4(1)));
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, excep.scode);
    ASSERT_EQ(S_OK, Get(dispidReadOnly, &r));
    EXPECT_EQ(99, r.lVal);
}

TEST_F(ProbeControl, ARaisingMethodAnswersTheExceptionAndRunsNothingAfter) {
    // Filled beforehand, so that VT_EMPTY afterwards proves the failed call emptied the result and
    // did not just leave it alone.
    VARIANT r = I4(55);
    EXPECT_EQ(DISP_E_EXCEPTION, Call(dispidRaise, {}, &r));
    EXPECT_EQ(1001, excep.scode);
    EXPECT_EQ(PROBE_RAISE_TEXT, Text(excep.bstrDescription));
    EXPECT_EQ(VT_EMPTY, r.vt) << "no result after a raise";
    // The error belonged to that call only.
    EXPECT_EQ(S_OK, Call(dispidAdd4, {I4(4), I4(3), I4(2), I4(1)}, &r));
    EXPECT_EQ(4321, r.lVal);
}

TEST_F(ProbeControl, PropertiesKeepTheirDeclaredTypes) {
    VARIANT r;
    ASSERT_EQ(S_OK, Put(dispidText, Str("hello")));
    ASSERT_EQ(S_OK, Get(dispidText, &r));
    EXPECT_EQ(VT_BSTR, r.vt);
    EXPECT_EQ("hello", Text(r.bstrVal));
    VariantClear(&r);
    // A text is coerced to the property's own type, so it reads back as VT_BOOL and not as the
    // text that was put.
    ASSERT_EQ(S_OK, Put(dispidFlag, Str("True")));
    ASSERT_EQ(S_OK, Get(dispidFlag, &r));
    EXPECT_EQ(VT_BOOL, r.vt);
    EXPECT_EQ(VARIANT_TRUE, r.boolVal);
    // A by-reference argument is read through.
    LONG value = 31;
    VARIANT ref;
    VariantInit(&ref);
    // A by-reference variant holds only the address of value, which must stay alive through the
    // call. It owns nothing, so it needs no clearing.
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    ASSERT_EQ(S_OK, Put(dispidCount, ref));
    ASSERT_EQ(S_OK, Get(dispidCount, &r));
    EXPECT_EQ(31, r.lVal);
}

TEST_F(ProbeControl, InvokeFromAnotherThreadIsRefused) {
    // Starts as success, so the expected refusal can only have come from Invoke itself.
    HRESULT hr = S_OK;
    std::thread other([&] {
        DISPPARAMS p = {nullptr, nullptr, 0, 0};
        VARIANT r;
        VariantInit(&r);
        // The raw pointer crosses threads without marshalling, which is the misuse being tried:
        // the object must notice the foreign thread itself.
        hr = disp->Invoke(dispidCount, IID_NULL, 0, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr);
    });
    // Joined before hr is read, since the other thread writes it.
    other.join();
    EXPECT_EQ(RPC_E_WRONG_THREAD, hr);
}

TEST_F(ProbeControl, EventsReachAdvisedSinksInOrderAndStopAfterUnadvise) {
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(S_OK, disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)));
    IConnectionPoint* cp = nullptr;
    // Only the event interface's own id finds the connection point, although its sinks are called
    // through IDispatch.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cpc->FindConnectionPoint(IID_IDispatch, &cp));
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID_ComProbeEvents, &cp));
    // On the stack, so it must outlive the connection; the Unadvise below ends that before the
    // test returns.
    RecordingSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, cp->Advise(&sink, &cookie));
    VARIANT r;
    ASSERT_EQ(S_OK, Call(dispidFire, {}, &r));
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(eventidChanged, sink.events[0].id);
    // The sink has already put the arguments back into declared order: first the long 7, then the
    // text "x".
    ASSERT_EQ(2u, sink.events[0].args.size());
    EXPECT_EQ(VT_I4, sink.events[0].args[0].vt);
    EXPECT_EQ(7, sink.events[0].args[0].lVal);
    EXPECT_EQ(VT_BSTR, sink.events[0].args[1].vt);
    EXPECT_EQ("x", Text(sink.events[0].args[1].bstrVal));

    ASSERT_EQ(S_OK, cp->Unadvise(cookie));
    // A cookie is good for one Unadvise; the second finds no connection.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(cookie));
    ASSERT_EQ(S_OK, Call(dispidFire, {}, &r));
    // Still the one event from before, so the second firing did not reach the sink.
    EXPECT_EQ(1u, sink.events.size());
    EXPECT_EQ(1u, sink.refs) << "the control let go of the sink";
    cp->Release();
    cpc->Release();
}

TEST(ComVariant, ChangeTypeTable) {
    struct Case {
        VARTYPE from;
        const char* text;  // for BSTR sources
        LONG number;       // for the others
        VARTYPE to;
        HRESULT expected;
        LONG expectedNumber;
    };
    // Spaces round a number are allowed, but hexadecimal, "inf" and an empty text are type
    // mismatches. A well-formed number too big for its target is an overflow instead: 99999999999
    // is above 2147483647, and 70000 above 32767. Any nonzero number becomes VARIANT_TRUE, which
    // is -1 and not 1.
    const Case cases[] = {
        {VT_BSTR, "12", 0, VT_I4, S_OK, 12},
        {VT_BSTR, " -7 ", 0, VT_I2, S_OK, -7},
        {VT_BSTR, "x", 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, "", 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, "inf", 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, "0x10", 0, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, "99999999999", 0, VT_I4, DISP_E_OVERFLOW, 0},
        {VT_I4, nullptr, 70000, VT_I2, DISP_E_OVERFLOW, 0},
        {VT_I4, nullptr, 5, VT_BOOL, S_OK, VARIANT_TRUE},
        {VT_I4, nullptr, 0, VT_BOOL, S_OK, VARIANT_FALSE},
        {VT_EMPTY, nullptr, 0, VT_I4, S_OK, 0},
        {VT_I4, nullptr, 3, VT_ERROR, S_OK, 3},
        {VT_BSTR, "false", 0, VT_BOOL, S_OK, VARIANT_FALSE},
        {VT_I4, nullptr, 1, VT_DISPATCH, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        VARIANT src, dst;
        VariantInit(&src);
        VariantInit(&dst);
        src.vt = c.from;
        if (c.from == VT_BSTR) {
            src.bstrVal = TvSysAllocStringA(c.text);
        } else {
            src.lVal = c.number;
        }
        HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
        EXPECT_EQ(c.expected, hr) << (c.text ? c.text : "") << " " << c.number << " to " << c.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(c.to, dst.vt);
            // Each type is read through its own member of the union: a VT_I2 result fills just two
            // bytes, so lVal could pick up stale ones beside it.
            LONG got = c.to == VT_I2 ? dst.iVal : c.to == VT_BOOL ? dst.boolVal : c.to == VT_ERROR ? dst.scode : dst.lVal;
            EXPECT_EQ(c.expectedNumber, got);
        } else {
            // A refused conversion must leave the target empty, with no half-made value in it.
            EXPECT_EQ(VT_EMPTY, dst.vt);
        }
        VariantClear(&src);
        VariantClear(&dst);
    }
    // Numbers and flags into text, and in place.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = -42;
    // Source and target are the same variant, so the number must be read before the string takes
    // its place.
    ASSERT_EQ(S_OK, VariantChangeType(&v, &v, 0, VT_BSTR));
    EXPECT_EQ("-42", Text(v.bstrVal));
    VariantClear(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    // Without VARIANT_ALPHABOOL the text would be the number "-1".
    ASSERT_EQ(S_OK, VariantChangeType(&v, &v, VARIANT_ALPHABOOL, VT_BSTR));
    EXPECT_EQ("True", Text(v.bstrVal));
    VariantClear(&v);
}

// Uses the plain apartment and not ProbeControl, because the driver creates and holds a control of
// its own.
TEST_F(Apartment, TheDispatchDriverCallsByDispidWithTypedArguments) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch(PROBE_PROGID));
    EXPECT_EQ(dispidAdd4, driver.GetDispID("add4"));
    EXPECT_EQ(DISPID_UNKNOWN, driver.GetDispID("Nothing"));
    // The value travels as a variable argument and is read according to the VARTYPE before it, so
    // the cast has to match VT_I4.
    ASSERT_EQ(S_OK, driver.SetProperty(dispidCount, VT_I4, static_cast<LONG>(17)));
    LONG count = 0;
    ASSERT_EQ(S_OK, driver.GetProperty(dispidCount, VT_I4, &count));
    EXPECT_EQ(17, count);
    // A long asked for as text comes back as its digits.
    CString text;
    // The VARTYPE also decides what the pointer must be: a CString for VT_BSTR, a LONG for VT_I4.
    ASSERT_EQ(S_OK, driver.GetProperty(dispidCount, VT_BSTR, &text));
    EXPECT_STREQ("17", text);
    ASSERT_EQ(S_OK, driver.SetProperty(dispidText, VT_BSTR, "words"));
    ASSERT_EQ(S_OK, driver.GetProperty(dispidText, VT_BSTR, &text));
    EXPECT_STREQ("words", text);
    LONG sum = 0;
    // The VTS_ list needs one entry for each argument that follows, in declared order; the driver
    // cannot check the two against each other.
    ASSERT_EQ(S_OK, driver.InvokeHelper(dispidAdd4, DISPATCH_METHOD, VT_I4, &sum, VTS_I4 VTS_I4 VTS_I4 VTS_I4,
                                        static_cast<LONG>(1), static_cast<LONG>(2), static_cast<LONG>(3),
                                        static_cast<LONG>(4)));
    EXPECT_EQ(1234, sum);
    // A raise is kept for the caller to read.
    EXPECT_EQ(DISP_E_EXCEPTION, driver.InvokeHelper(dispidRaise, DISPATCH_METHOD, VT_I4, &sum, VTS_NONE));
    EXPECT_EQ(1001, driver.m_scodeLast);
    EXPECT_STREQ(PROBE_RAISE_TEXT, driver.m_strLastDescription);
    // The 1234 is left from the call before, so it shows that a failed call does not write to the
    // caller's variable.
    EXPECT_EQ(1234, sum) << "no result after a raise";
    EXPECT_EQ(DISP_E_EXCEPTION, driver.SetProperty(dispidReadOnly, VT_I4, static_cast<LONG>(1)));
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, driver.m_scodeLast);
    driver.ReleaseDispatch();
    // With no object held, the driver answers with an error and does not call through a null
    // pointer.
    EXPECT_EQ(E_POINTER, driver.GetProperty(dispidCount, VT_I4, &count));
}
