// Typed bytes held for the host's echo: what the host echoed is logged as it
// was typed, what it did not echo is masked.
#include "echohold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using connapi::EchoHold;
using namespace std::string_literals;

std::string Text(const EchoHold::Packet& p) { return std::string(p.begin(), p.end()); }

// Brackets mark where each packet starts and ends, so "[l][s]" and "[ls]" compare as different
// results although the bytes are the same.
std::string Joined(const std::vector<EchoHold::Packet>& packets) {
    std::string out;
    for (const EchoHold::Packet& p : packets) out += "[" + Text(p) + "]";
    return out;
}

// One Hold call for each character makes every byte a packet of its own.
void HoldEach(EchoHold& hold, const std::string& typed) {
    for (char c : typed) hold.Hold(reinterpret_cast<const BYTE*>(&c), 1);
}

TEST(EchoHold, EchoedBytesAreKeptAndTheOthersMasked) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;  // one packet each
        std::vector<std::string> host;   // the host's reads, in order
        std::string logged;              // every packet released, in order
        bool stillHeld;
    };
    // Matching runs byte by byte across packets. With "u" and "p" held, the read "uQ" matches u,
    // then Q differs from p, which gives "[u][*]". In "abc" the bytes a and b stay readable and
    // only c is masked once Z arrives. A typed CR NUL counts as echoed when the host sends CR LF,
    // yet it is logged as typed.
    const Case cases[] = {
        {"each byte echoed", {"l", "s"}, {"ls"}, "[l][s]", false},
        {"echo in pieces", {"ab"}, {"a", "b"}, "[ab]", false},
        {"a prompt that stopped echoing", {"s", "3", "c", "\r", "\n"}, {"\r\nWelcome"}, "[*][*][*][*][*]", false},
        {"only the end of line echoed", {"pw", "\r\0"s}, {"\r\n$ "}, "[**][**]", false},
        {"a line end echoed as CR LF", {"x\r\0"s}, {"x\r\n"}, "[x\r\0]"s, false},
        {"half echoed, then other output", {"abc"}, {"ab", "Z"}, "[ab*]", false},
        {"echo of the first, not the second", {"u", "p"}, {"uQ"}, "[u][*]", false},
        {"nothing from the host yet", {"a"}, {}, "", true},
        {"partial echo waits for the rest", {"abc"}, {"ab"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoHold hold;
        // The size is passed explicitly because some cases hold a NUL byte, which a C string
        // length would cut off.
        for (const std::string& t : c.typed) hold.Hold(reinterpret_cast<const BYTE*>(t.data()), static_cast<int>(t.size()));
        std::string logged;
        for (const std::string& h : c.host)
            logged += Joined(hold.Resolve({reinterpret_cast<const BYTE*>(h.data()), h.size()}));
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(hold.Empty(), !c.stillHeld);
    }
}

TEST(EchoHold, ReleaseMasksWhatWasNeverEchoedButKeepsAnEchoBegun) {
    EchoHold hold;
    const std::string first = "ab", second = "cd";
    hold.Hold(reinterpret_cast<const BYTE*>(first.data()), 2);
    hold.Hold(reinterpret_cast<const BYTE*>(second.data()), 2);
    // The echo covers only half of the packet "ab", so nothing is released yet.
    EXPECT_EQ(Joined(hold.Resolve({reinterpret_cast<const BYTE*>("a"), 1})), "");
    EXPECT_EQ(Joined(hold.Release()), "[a*][**]");
    EXPECT_TRUE(hold.Empty());
}

TEST(EchoHold, AHostThatNeverAnswersCannotMakeItHoldWithoutEnd) {
    EchoHold hold;
    HoldEach(hold, std::string(5000, 'k'));
    // Data of nothing but the echo of the first byte settles everything held
    // past the bound, masked.
    const std::vector<EchoHold::Packet> out = hold.Resolve({reinterpret_cast<const BYTE*>("k"), 1});
    // A single echoed byte must bring out all 5000 packets, with just the first one readable.
    ASSERT_EQ(out.size(), 5000u);
    EXPECT_EQ(Text(out[0]), "k");
    EXPECT_EQ(Text(out[1]), "*");
    EXPECT_TRUE(hold.Empty());
}

}  // namespace
