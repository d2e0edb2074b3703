// Streams over global memory: writing grows the block, reading stops at the
// stream's size, seeking and sizing, clones sharing the bytes, and the
// caller's own block kept or freed as asked.
#include "comtest.h"

#include <climits>
#include <string>

namespace {

LARGE_INTEGER Move(LONGLONG n) {
    LARGE_INTEGER li;
    li.QuadPart = n;
    return li;
}

ULARGE_INTEGER Size(ULONGLONG n) {
    ULARGE_INTEGER li;
    li.QuadPart = n;
    return li;
}

ULONGLONG StreamSize(IStream* s) {
    STATSTG st;
    EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    EXPECT_EQ(static_cast<DWORD>(STGTY_STREAM), st.type);
    return st.cbSize.QuadPart;
}

}  // namespace

TEST(ComStream, WritesGrowReadsStopAtTheEndAndSeeksMove) {
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
    EXPECT_EQ(0u, StreamSize(s));

    // Many small writes (the block grows under them) then one big one.
    std::string expect;
    for (int i = 0; i < 300; ++i) {
        char c = static_cast<char>('a' + i % 26);
        ULONG put = 0;
        ASSERT_EQ(S_OK, s->Write(&c, 1, &put));
        ASSERT_EQ(1u, put);
        expect += c;
    }
    std::string big(10000, 'Z');
    ASSERT_EQ(S_OK, s->Write(big.data(), static_cast<ULONG>(big.size()), nullptr));
    expect += big;
    EXPECT_EQ(expect.size(), StreamSize(s));

    ULARGE_INTEGER at{};
    ASSERT_EQ(S_OK, s->Seek(Move(0), STREAM_SEEK_SET, &at));
    EXPECT_EQ(0u, at.QuadPart);
    std::string back(expect.size() + 50, '\0');
    ULONG got = 0;
    ASSERT_EQ(S_OK, s->Read(back.data(), static_cast<ULONG>(back.size()), &got));  // short, not failed
    EXPECT_EQ(expect.size(), got);
    back.resize(got);
    EXPECT_EQ(expect, back);
    EXPECT_EQ(S_OK, s->Read(back.data(), 10, &got));
    EXPECT_EQ(0u, got);

    // Relative and from the end; before the start is refused and moves nothing.
    ASSERT_EQ(S_OK, s->Seek(Move(-3), STREAM_SEEK_END, &at));
    EXPECT_EQ(expect.size() - 3, at.QuadPart);
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Move(-1000000), STREAM_SEEK_CUR, nullptr));
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Move(LLONG_MAX), STREAM_SEEK_END, nullptr));
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(Move(0), 7, nullptr));
    ASSERT_EQ(S_OK, s->Seek(Move(0), STREAM_SEEK_CUR, &at));
    EXPECT_EQ(expect.size() - 3, at.QuadPart);

    // Writing past the end leaves zeros in the gap.
    ASSERT_EQ(S_OK, s->SetSize(Size(4)));
    ASSERT_EQ(S_OK, s->Seek(Move(6), STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, s->Write("!", 1, nullptr));
    ASSERT_EQ(S_OK, s->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    char seven[8] = {};
    ASSERT_EQ(S_OK, s->Read(seven, 7, &got));
    ASSERT_EQ(7u, got);
    EXPECT_EQ(std::string("abcd\0\0!", 7), std::string(seven, 7));

    // A huge seek then a write fails cleanly instead of writing anywhere.
    ASSERT_EQ(S_OK, s->Seek(Move(LLONG_MAX - 1), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(STG_E_MEDIUMFULL, s->Write("x", 1, nullptr));
    EXPECT_EQ(S_OK, s->Read(seven, 1, &got));
    EXPECT_EQ(0u, got);
    EXPECT_EQ(7u, StreamSize(s));
    s->Release();
}

TEST(ComStream, ClonesShareTheBytesAndTheBlockIsKeptOrFreedAsAsked) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    ASSERT_NE(nullptr, h);
    auto* p = static_cast<char*>(GlobalLock(h));
    p[0] = 'x';
    p[1] = 'y';
    p[2] = 'z';
    GlobalUnlock(h);

    IStream* s = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(h, FALSE, &s));
    EXPECT_EQ(3u, StreamSize(s));
    char c = 0;
    ASSERT_EQ(S_OK, s->Read(&c, 1, nullptr));
    EXPECT_EQ('x', c);
    IStream* clone = nullptr;
    ASSERT_EQ(S_OK, s->Clone(&clone));
    ASSERT_EQ(S_OK, s->Write("Y", 1, nullptr));
    ASSERT_EQ(S_OK, clone->Read(&c, 1, nullptr));  // its own place, the shared bytes
    EXPECT_EQ('Y', c);

    // CopyTo moves what is left into another stream.
    IStream* other = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &other));
    ULARGE_INTEGER read{}, written{};
    ASSERT_EQ(S_OK, clone->CopyTo(other, Size(100), &read, &written));
    EXPECT_EQ(1u, read.QuadPart);
    EXPECT_EQ(1u, written.QuadPart);
    EXPECT_EQ(1u, StreamSize(other));
    other->Release();

    HGLOBAL back = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromStream(s, &back));
    s->Release();
    clone->Release();
    // Not freed with the streams: the caller still owns it.
    p = static_cast<char*>(GlobalLock(back));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ('Y', p[1]);
    GlobalUnlock(back);
    GlobalFree(back);

    EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(nullptr, TRUE, nullptr));
    EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(nullptr, &back));
}
