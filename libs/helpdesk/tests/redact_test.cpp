// What a report leaves out of the files it takes along.
#include <gtest/gtest.h>

#include "redact.h"

using helpdeskreport::RedactProfileText;
using helpdeskreport::RedactValue;

TEST(HelpdeskRedact, SecretsGoAndEverythingElseStaysByteForByte) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Among the edges covered: an empty password stays empty, section names match in any case, a
    // Hosts line too short for field 6 is left alone, and the same kind of line under another
    // section keeps its field. The hash inside a Hosts line must end at the comma before "next".
    // The last case has bytes that are not text and an empty line.
    const Case cases[] = {
        {"[TELNET]\r\nPassword=s3cret\r\nHost=a\r\n", "[TELNET]\r\nPassword=<removed>\r\nHost=a\r\n"},
        {"[3270]\nSAA Password = x y\nSAA User=ann\n", "[3270]\nSAA Password =<removed>\nSAA User=ann\n"},
        {"[x]\nPASSWORD=\n", "[x]\nPASSWORD=\n"},
        {"[Hosts]\nwork=host,23,VT100,ann,Password:,hunter2,,x\n",
         "[Hosts]\nwork=host,23,VT100,ann,Password:,<removed>,,x\n"},
        {"[hosts]\nshort=host,23\n", "[hosts]\nshort=host,23\n"},
        {"[Serial_Hosts]\nline=,,dialpw,VT100\n", "[Serial_Hosts]\nline=,,<removed>,VT100\n"},
        {"[Menu]\nItem=run $argon2id$v=19$m=65536,t=3,p=4$c2FsdA$aGFzaA tail\n", "[Menu]\nItem=run <removed> tail\n"},
        {"[Hosts]\nw=h,23,VT,ann,P:,$argon2i$v=19$m=16,t=2,p=1$c2FsdA$aGFz/aA,next\n", "[Hosts]\nw=h,23,VT,ann,P:,<removed>,next\n"},
        {"no section; Password=kept? no=", "no section; Password=<removed>"},
        {"[Other]\nwork=host,23,VT100,ann,Password:,visible\n", "[Other]\nwork=host,23,VT100,ann,Password:,visible\n"},
        {"bin\x01\x02\xff\n\n", "bin\x01\x02\xff\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RedactProfileText(c.in), c.out) << c.in;
    EXPECT_EQ(RedactValue("Password", "x"), "<removed>");
    // An empty value stays empty even under a password name, so the report does not suggest a
    // secret where there was none.
    EXPECT_EQ(RedactValue("UserPassword", ""), "");
    EXPECT_EQ(RedactValue("Hash", "$argon2i$abc"), "<removed>");
    EXPECT_EQ(RedactValue("Name", "Ann"), "Ann");
}
