// The start-up records a connect sends, byte for byte, as the partner
// received them.
#include "appcfixture.h"

#include <cstdio>

namespace {

using namespace appctest;
using Bytes = std::vector<std::uint8_t>;

// Two digits make a byte and blanks between pairs are skipped: "C4 E2" gives C4 and E2. A single
// digit left at the end is ignored, and text that is not hexadecimal makes std::stoi throw.
Bytes Hex(const std::string& text) {
    Bytes out;
    // No step in the loop header, because the body moves on by one for a blank and by two for a
    // pair.
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The round brackets matter: with braces, Bytes{n, b} would be a list of two bytes instead of n
// copies of b.
Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The templates as the tables give them.
const Bytes kDisplay = Cat({Hex("00 9E 12 F5 00 9A 12 E2 00 96 12 A0 20 00 05 10"),
                            Hex("01 00 00 00 23 40 40 40 40 40 40 40 40 40 40 40"),
                            Hex("40 40 40 40 40 40 40 40 40 40 40 00 00 00 00 00"),
                            Hex("00 00 00 00 00 00 00 00 22 C4 E4 E2 C2 40 F6 F9"),
                            Hex("F7 40 F0 F3 F7 40 40 40 40 40 40 40 40 40 40 40"),
                            Hex("40 40 40 40 40 40 40 E2 00 00 00 00 00 00 41 C1"), Hex("00 00 00 00"),
                            Repeat(0x40, 58)});
// 176 bytes: six rows of 16, then 4, the 58 blanks and 18 more. The first 38 or so positions line
// up with kDisplay, so the same patch offsets serve both.
const Bytes kExtended = Cat({Hex("00 B0 12 F5 00 AC 12 E2 00 A8 12 A0 20 00 05 10"),
                             Hex("01 00 00 00 23 40 40 40 40 40 40 40 40 40 40 F5"),
                             Hex("F5 F5 F5 40 C3 F0 F1 40 40 40 40 40 80 D0 00 00"),
                             Hex("00 00 00 00 00 00 00 00 26 C4 D1 D2 C2 40 F3 F3"),
                             Hex("F2 40 F2 F9 F0 40 40 40 40 40 40 40 40 40 40 40"),
                             Hex("40 40 40 40 40 40 40 C1 40 00 00 00 00 00 41 C1"), Hex("00 00 00 00"),
                             Repeat(0x40, 58), Hex("00 12 D2 80 00 00 00 F2 F4 F2 F4 D1 F0 00 00 00 00 00")});
// 65 bytes, compared without any patch.
const Bytes kShort = Cat({Hex("00 41 12 F5 00 3D 12 E2 00 39 12 A0 20 00 03 E0"),
                          Hex("05 05 00 00 2D D8 E4 C5 D5 E3 C1 D9 D6 40 40 40"),
                          Hex("40 40 40 40 40 40 40 40 40 40 40 00 67 08 C2 02"), Hex("C0"), Repeat(0, 16)});
// 93 bytes. The ten blanks for the queue name start at 69 and end at 78, and the byte after them
// must survive every patch.
const Bytes kPrinter = Cat({Hex("00 5D 12 F5 00 59 12 E2 00 55 12 A0 01 00 05 10"),
                            Hex("01 00 00 00 23 40 40 40 40 40 40 40 40 40 40 40"),
                            Hex("40 40 40 40 40 40 40 40 40 40 40 00 00 00 00 00"),
                            Hex("00 00 00 00 00 00 00 00 26 00 00 00 F1 00 00 00"),
                            Hex("00 00 00 00 00 40 40 40 40 40 40 40 40 40 40 5C"),
                            Hex("D3 C9 C2 D3 40 40 40 40 40 E2 40 03 00")});
// 151 bytes, with the device, type and queue fields at the same offsets as in kPrinter.
const Bytes kPrinterExtended = Cat({Hex("00 97 12 F5 00 93 12 E2 00 8F 12 A0 01 00 05 10"),
                                    Hex("01 00 00 00 23 40 40 40 40 40 40 40 40 40 40 F5"),
                                    Hex("F5 F5 F3 40 C2 F0 F1 40 40 40 40 00 00 C0 00 00"),
                                    Hex("00 00 00 00 00 00 00 00 4E D8 00 00 00 00 00 00"),
                                    Hex("00 00 00 00 00 40 40 40 40 40 40 40 40 40 40 5C"),
                                    Hex("D3 C9 C2 D3 40 40 40 40 40 C1 40 03"), Repeat(0, 42),
                                    Hex("12 D2 80 00 00 00 F2 F4 F2 F4 D1 F0 00 00 00 00 00")});

// Works on its own copy, so the templates stay as they are and calls can be nested, the inner one
// applied first. Bytes are overwritten, not inserted, which keeps the record's length. Nothing
// checks the range: `at` plus the size of `with` must not exceed the size of `b`.
Bytes Patch(Bytes b, std::size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
    return b;
}

// One connect: `fill` sets up the session record, `session` is the number connected, and `want` is
// the complete record the partner must receive.
struct Case {
    const char* name;
    std::function<void(APPC_SESSION*)> fill;
    int session;
    Bytes want;
};

// Kind 2 is used for displays and 1 for printers. The copies are unbounded, so the device name has
// to fit its field with the closing zero; the case with an overlong name fills the field by
// itself.
void Router(APPC_SESSION* r, int kind, const char* device) {
    r->kind = static_cast<BYTE>(kind);
    std::strcpy(r->routerSystem, "HOSTA");
    std::strcpy(r->routerDevice, device);
}

const Bytes kDsp01 = Hex("C4 E2 D7 F0 F1");
// Device type index 0 of a display: 3197, two blanks, C1.
const Bytes kDisplay0 = Patch(kDisplay, 31, Hex("F3 F1 F9 F7 40 40 C3 F1"));

// Every patch states one field: the device name at 21, the eight type bytes at 31, and the
// two-character suffix at 87 for a display or 89 for a printer. Printers also have bytes at 57 and
// 68 and the queue name at 69. The suffix is a letter for the tens and a digit for the units, so
// session 0 gives S0 and session 13 gives T3.
std::vector<Case> Cases() {
    return {
        {"display with a device name, session 0", [](APPC_SESSION* r) { Router(r, 2, "DSP01"); }, 0,
         Patch(Patch(kDisplay0, 21, kDsp01), 87, Hex("E2 F0"))},
        {"session 13 gives T3", [](APPC_SESSION* r) { Router(r, 2, "DSP01"); }, 13,
         Patch(Patch(kDisplay0, 21, kDsp01), 87, Hex("E3 F3"))},
        {"model code 3 and the model flag",
         [](APPC_SESSION* r) {
             Router(r, 2, "DSP01");
             r->modelCode = 3;
             r->routerModelFlag = 1;
         },
         0, Patch(Patch(Patch(kDisplay, 21, kDsp01), 87, Hex("E2 F0")), 31, Hex("F3 F1 F8 F0 F0 F0 F0 F2"))},
        {"the model flag alone",
         [](APPC_SESSION* r) {
             // The pair to the case above: without a model code the flag selects 3196, two blanks,
             // A1, and with model code 3 it selects 31800002.
             Router(r, 2, "DSP01");
             r->routerModelFlag = 1;
         },
         0, Patch(Patch(Patch(kDisplay, 21, kDsp01), 87, Hex("E2 F0")), 31, Hex("F3 F1 F9 F6 40 40 C1 F1"))},
        {"extended display",
         [](APPC_SESSION* r) {
             // The patch at 31 writes the bytes the extended template already has there: the
             // device type stays as it is, and just the name and the suffix change.
             Router(r, 2, "DSP01");
             r->extended = 1;
         },
         0, Patch(Patch(Patch(kExtended, 21, kDsp01), 87, Hex("E2 F0")), 31, Hex("F5 F5 F5 F5 40 C3 F0 F1"))},
        {"the short flag sends the record as it is",
         [](APPC_SESSION* r) {
             // A device name is set on purpose. It must not show up, because the short record goes
             // out without any patch.
             Router(r, 2, "DSP01");
             r->routerShort = 1;
         },
         0, kShort},
        {"printer type 1",
         [](APPC_SESSION* r) {
             // A printer type other than 0 fills the four bytes at 57 and sets the one at 68. With
             // type 0, as in the next case, 68 keeps its template value. The three letters of the
             // queue name leave the other seven blanks standing.
             Router(r, 1, "PRT01");
             r->routerPrinterType = 1;
             std::strcpy(r->routerQueue, "MYQ");
         },
         0,
         Patch(Patch(Patch(Patch(Patch(Patch(kPrinter, 21, Hex("D7 D9 E3 F0 F1")), 89, Hex("E2 F0")), 31,
                                   Hex("F5 F2 F1 F9 40 40 C4 F1")),
                             57, Hex("D7 F0 F1 F1")),
                       68, Hex("C3")),
               69, Hex("D4 E8 D8"))},
        {"printer without a queue gets QSYSOPR", [](APPC_SESSION* r) { Router(r, 1, "PRT01"); }, 0,
         Patch(Patch(Patch(Patch(Patch(kPrinter, 21, Hex("D7 D9 E3 F0 F1")), 89, Hex("E2 F0")), 31,
                           Hex("F5 F2 F2 F4 F0 F0 F0 F2")),
                     57, Hex("D7 00 00 00")),
               69, Hex("D8 E2 E8 E2 D6 D7 D9"))},
        {"extended printer type 2",
         [](APPC_SESSION* r) {
             // Extended and without a queue: the type bytes are cleared to zeros, while the queue
             // still falls back to QSYSOPR.
             Router(r, 1, "PRT01");
             r->extended = 1;
             r->routerPrinterType = 2;
         },
         0,
         Patch(Patch(Patch(Patch(Patch(Patch(kPrinterExtended, 21, Hex("D7 D9 E3 F0 F1")), 89, Hex("E2 F0")), 31,
                                   Repeat(0, 8)),
                             57, Hex("D7 F0 F1 F1")),
                       68, Hex("C3")),
               69, Hex("D8 E2 E8 E2 D6 D7 D9"))},
        {"eleven characters are cut to ten",
         [](APPC_SESSION* r) {
             Router(r, 2, "");
             // The field for the name runs from 21 to 30, right up to the type at 31, so a name
             // that was not cut to ten would spill into the type.
             std::memcpy(r->routerDevice, "ABCDEFGHIJKL", 12);  // unterminated: runs into the queue name
         },
         0, Patch(Patch(kDisplay0, 21, Hex("C1 C2 C3 C4 C5 C6 C7 C8 C9 D1")), 87, Hex("E2 F0"))},
        {"a printer queue of eleven characters is cut to ten",
         [](APPC_SESSION* r) {
             Router(r, 1, "PRT01");
             // Ten characters fill 69 to 78, giving QUEUENAME1; an eleventh would overwrite the
             // template's byte at 79.
             std::strcpy(r->routerQueue, "QUEUENAME12");
         },
         0,
         Patch(Patch(Patch(Patch(Patch(kPrinter, 21, Hex("D7 D9 E3 F0 F1")), 89, Hex("E2 F0")), 31,
                           Hex("F5 F2 F2 F4 F0 F0 F0 F2")),
                     57, Hex("D7 00 00 00")),
               69, Hex("D8 E4 C5 E4 C5 D5 C1 D4 C5 F1"))},
    };
}

class AppcStartup : public AppcTest {};

TEST_F(AppcStartup, RecordsAreTheTemplatesPatchedForTheSession) {
    StartHost("allocate\n");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The partner's events add up over all cases, so each case looks for one allocation more
        // than before.
        const std::size_t before = Of(appchost::EventKind::Allocate).size();
        Activate(c.session);
        Connect(c.session, c.fill);
        auto allocations = Of(appchost::EventKind::Allocate);
        ASSERT_EQ(allocations.size(), before + 1);
        EXPECT_EQ(allocations.back().data, c.want);
        // Most cases use session 0, so it has to be ended before the next one can activate it
        // again.
        Deactivate(c.session);
    }
}

TEST_F(AppcStartup, WithoutADeviceNameTheSharedNumberIsTheSuffix) {
    StartHost("allocate\n");
    // Numbers 1 to 11 are taken by others of this process.
    for (int n = 1; n <= 11; ++n) {
        Activate(n);
        Connect(n, [](APPC_SESSION* r) { Router(r, 2, ""); });
    }
    Activate(0);
    // Session 0 connects as the twelfth. Its own number would give S0, so the T2 checked below
    // proves that the suffix comes from the shared number.
    Connect(0, [](APPC_SESSION* r) { Router(r, 2, ""); });
    auto allocations = Of(appchost::EventKind::Allocate);
    ASSERT_EQ(allocations.size(), 12u);
    EXPECT_EQ(allocations[0].data[87], 0xE2);
    EXPECT_EQ(allocations[0].data[88], 0xF1);
    EXPECT_EQ(allocations.back().data[87], 0xE3) << "12 is T2";
    EXPECT_EQ(allocations.back().data[88], 0xF2);
    // The name field keeps its ten blanks: the number goes into the suffix and not into the name.
    EXPECT_EQ(Bytes(allocations.back().data.begin() + 21, allocations.back().data.begin() + 31), Repeat(0x40, 10));
}

TEST_F(AppcStartup, TheStandInsEbcdicIsPythonsCp037) {
    // python3's codec converts the same 1..255 text; its bytes are the reference.
    std::string text;
    // Starts at 1 because a zero byte would end the text passed as a C string.
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    BYTE ours[256] = {};
    EXPECT_EQ(ProcessASCIIToEBCDIC(nullptr, text.c_str(), ours), 255);
    const std::string command =
        "python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(1,256)).decode('latin-1').encode('cp037'))\"";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    BYTE theirs[256] = {};
    const std::size_t n = fread(theirs, 1, sizeof theirs, p);
    // A nonzero exit tells a missing or failing python3 apart from a real difference in the
    // conversion.
    ASSERT_EQ(pclose(p), 0);
    ASSERT_EQ(n, 255u);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(ours[i], theirs[i]) << "character " << i + 1;
}

}  // namespace
