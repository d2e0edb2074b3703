// The parameter buffer and its decimal parsers.
#include <gtest/gtest.h>

#include <climits>

#include "core/parambuffer.h"

namespace {

// Exercises the decimal parsers and the growth of the parameter buffer. The parsers answer through
// a return value and through output arguments, so the list and rectangle tests prefill the outputs
// with -1 or 99 to show which ones were written.
const BYTE* T(const char* s) { return reinterpret_cast<const BYTE*>(s); }

TEST(ParamBuffer, ParseInt) {
    struct Case {
        const char* text;
        int def;
        int value;
        int consumed;
    };
    // A lone minus negates the default, so 7 gives -7. Overflow stops at INT_MAX or -INT_MAX, not
    // INT_MIN, and the surplus digits are still consumed.
    const Case cases[] = {
        {"-", 7, -7, 1},
        {"-12", 0, -12, 3},
        {"x5", 9, 9, 0},
        {"0", 1, 0, 1},
        {"42;", 0, 42, 2},
        {"99999999999999999999", 0, INT_MAX, 20},
        {"-99999999999999999999", 0, -INT_MAX, 21},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(CParamBuffer::ParseInt(T(c.text), &v, c.def), c.consumed) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ParamBuffer, ParseList) {
    int v[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(CParamBuffer::ParseList(T(";3;7"), v, 2));
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 7);
    // The prefilled -1 has become 0: the parser writes one slot past the two values, so the array
    // needs one element more than the count.
    EXPECT_EQ(v[2], 0);
    int w[3] = {-1, -1, -1};
    EXPECT_FALSE(CParamBuffer::ParseList(T(";5"), w, 2));
    int x[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(CParamBuffer::ParseList(T(";5;;"), x, 3));
    EXPECT_EQ(x[0], 5);
    EXPECT_EQ(x[1], -1);
    EXPECT_EQ(x[2], -1);
}

TEST(ParamBuffer, ParseRect) {
    CParamBuffer buffer(512);
    struct Case {
        const char* text;
        int answer;
        int rect[4];  // left, top, right, bottom
    };
    // The text is one-based in the order top, left, bottom, right, and the result zero-based with
    // left first: "2;3" gives left 2, top 1. An empty first field ends the parse with answer 0 and
    // leaves the 99s alone; in the other cases the answer is the text length plus one.
    const Case cases[] = {
        {"2;3;10;40", 10, {2, 1, 39, 9}},
        {"2;3", 4, {2, 1, 99, 99}},
        {";3", 0, {99, 99, 99, 99}},
        {"", 0, {99, 99, 99, 99}},
        {"5", 2, {99, 4, 99, 99}},
    };
    for (const Case& c : cases) {
        int rect[4] = {99, 99, 99, 99};
        EXPECT_EQ(buffer.ParseRect(rect, T(c.text)), c.answer) << c.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], c.rect[i]) << c.text << " field " << i;
    }
}

TEST(ParamBuffer, GrowsByDoublingUpToTheSequenceCap) {
    CParamBuffer buffer(512);
    buffer.SetLimit(PARAM_LIMIT_STRING);
    for (int i = 0; i < 511; ++i) ASSERT_TRUE(buffer.Append('1'));
    EXPECT_EQ(buffer.Capacity(), 512);
    // 511 characters and the closing zero fill 512 bytes, so one more character doubles the
    // buffer.
    ASSERT_TRUE(buffer.Append('1'));
    EXPECT_EQ(buffer.Capacity(), 1024);
    EXPECT_EQ(buffer.Data()[buffer.Length()], 0);
    CParamBuffer small(512);
    small.SetLimit(PARAM_LIMIT_SEQUENCE);
    int taken = 0;
    for (int i = 0; i < 100000; ++i) taken += small.Append('9') ? 1 : 0;
    EXPECT_EQ(taken, PARAM_LIMIT_SEQUENCE);
    EXPECT_LE(small.Capacity(), 2 * PARAM_LIMIT_SEQUENCE);
    int v = 0;
    EXPECT_EQ(small.ParseIntAt(0, &v, 0), PARAM_LIMIT_SEQUENCE);
    EXPECT_EQ(v, INT_MAX);
}

}  // namespace
