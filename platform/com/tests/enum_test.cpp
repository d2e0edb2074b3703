// The value enumerator a collection hands out: copies, counts, the end, and
// clones that share the values but not the place.
#include "comtest.h"

using namespace comtest;

namespace {

VARIANT Long(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

}  // namespace

TEST(ComEnumVariant, GivesCopiesInOrderAndTellsTheEnd) {
    VARIANT items[3] = {Long(7), {}, Long(9)};
    VariantInit(&items[1]);
    items[1].vt = VT_BSTR;
    items[1].bstrVal = TvSysAllocStringA("x");
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(S_OK, TvCreateEnumVARIANT(3, items, &e));
    VariantClear(&items[1]);  // the enumerator holds its own copy

    VARIANT got[3];
    ULONG fetched = 99;
    ASSERT_EQ(S_OK, e->Next(2, got, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ(VT_I4, got[0].vt);
    EXPECT_EQ(7, got[0].lVal);
    ASSERT_EQ(VT_BSTR, got[1].vt);
    EXPECT_EQ("x", Text(got[1].bstrVal));
    VariantClear(&got[1]);

    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(S_OK, e->Clone(&clone));

    // Asking past the end gives what is left and S_FALSE.
    EXPECT_EQ(S_FALSE, e->Next(3, got, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(9, got[0].lVal);
    EXPECT_EQ(S_FALSE, e->Next(1, got, nullptr));

    // The clone stands where its source stood.
    EXPECT_EQ(S_OK, clone->Next(1, got, nullptr));
    EXPECT_EQ(9, got[0].lVal);
    EXPECT_EQ(S_OK, clone->Reset());
    EXPECT_EQ(S_OK, clone->Skip(1));
    EXPECT_EQ(S_OK, clone->Next(1, got, &fetched));
    EXPECT_EQ(VT_BSTR, got[0].vt);
    VariantClear(&got[0]);
    EXPECT_EQ(S_FALSE, clone->Skip(5));
    EXPECT_EQ(S_FALSE, clone->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);

    // More than one value needs a count to say how many came.
    EXPECT_EQ(S_OK, e->Reset());
    EXPECT_EQ(E_POINTER, e->Next(2, got, nullptr));
    EXPECT_EQ(S_OK, e->Next(0, got, nullptr));
    e->Release();  // the clone keeps the values
    EXPECT_EQ(S_OK, clone->Reset());
    EXPECT_EQ(S_OK, clone->Next(1, got, nullptr));
    EXPECT_EQ(7, got[0].lVal);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, clone->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    unknown->Release();
    EXPECT_EQ(0u, clone->Release());
}

TEST(ComEnumVariant, AnEmptySetEndsAtOnceAndBadArgumentsAreRefused) {
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(S_OK, TvCreateEnumVARIANT(0, nullptr, &e));
    VARIANT got;
    ULONG fetched = 5;
    EXPECT_EQ(S_FALSE, e->Next(1, &got, &fetched));
    EXPECT_EQ(0u, fetched);
    e->Release();
    EXPECT_EQ(E_POINTER, TvCreateEnumVARIANT(1, nullptr, &e));
    EXPECT_EQ(E_POINTER, TvCreateEnumVARIANT(0, nullptr, nullptr));
}
