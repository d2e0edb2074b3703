/*
 * Tests loading the optional libraries and filling the tables of function pointers taken from
 * them. The host object stands in for the loader's surroundings: a test names libraries or exports
 * to withhold, then checks the message boxes, load counts and pointers that result. A bind either
 * fills its whole table or leaves it empty, and PTRSDEFS_UnbindAll gives back what is loaded.
 */
#include "ptrsdefs.h"
#include "testhost.h"
#include "tnsession.h"

#include <cstdlib>
#include <string>

namespace {

class Binding : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = TNINIT_AllocSession(nullptr);
        TN_SetSession(session_);
    }
    void TearDown() override {
        // Unbinding comes before the session is freed, because binding the recorder also sets a
        // field in the session.
        PTRSDEFS_UnbindAll();
        TNINIT_FreeSession(session_);
        SessionTest::TearDown();
    }
    TNSESSION* session_ = nullptr;
};

// Error 126 is the Win32 code for a module that was not found. The failed bind has to leave the
// function pointer null, so callers can test it before a call.
TEST_F(Binding, MissingLibraryIsReportedAndTheProgramCarriesOn) {
    // The connection library is not part of this build's stand-ins.
    host.missingLibraries = {TVLIBID_CONNAPI};
    EXPECT_EQ(PTRSDEFS_BindConnectionLibrary(nullptr), 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "TVCONNAPI.DLL DLL could not be loaded, rc = 126");
    EXPECT_EQ(host.boxes[0].caption, "Telnet");
    // The mask keeps only the icon bits of the box type, so the choice of buttons does not matter
    // here.
    EXPECT_EQ(host.boxes[0].type & 0xF0, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(pCONN[TNCONN_Connect], nullptr);

    // Each attempt tries again and tells again.
    EXPECT_EQ(PTRSDEFS_BindConnectionLibrary(nullptr), 0);
    EXPECT_EQ(host.boxes.size(), 2u);
}

// The file names are the shared utilities' id table: the session layer keeps
// no list of its own.
TEST_F(Binding, FileNamesComeFromTheSharedIdTable) {
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {TVLIBID_ASCIIXFER, "TVASCIIXFER.DLL"}, {TVLIBID_XFERPROTO, "TVXFERPROTO.DLL"},
        {TVLIBID_CONNAPI, "TVCONNAPI.DLL"},     {TVLIBID_SERIALDIAG, "TVDIAG.DLL"},
        {TVLIBID_MODEM, "TVMODEM.DLL"},         {TVLIBID_RECORDER, "TVRECORDER.DLL"},
        {TVLIBID_CORE32, "TVCORE32.DLL"},       {52, ""},
    };
    for (const auto& c : cases) {
        // The two buffers start out different, so a call that writes nothing cannot pass as an
        // agreement between both tables.
        char ours[80] = "x";
        char shared[80] = "y";
        EXPECT_EQ(TN_Host().TVGetLibraryNameById(c.id, ours, sizeof ours), lstrlenA(c.name)) << c.id;
        EXPECT_STREQ(ours, c.name) << c.id;
        EXPECT_STREQ(::TVGetLibraryNameById(c.id, TVLIB_KIND_WIN32, shared, sizeof shared), ours) << c.id;
    }
}

TEST_F(Binding, ALibraryThatIsNotInstalledIsReportedWithTheLoadersError) {
    // Id 2 names a library that no build makes: the real loader refuses it.
    EXPECT_EQ(TN_LoadLibraryById(nullptr, 2), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "TVLIB002.DLL DLL could not be loaded, rc = 126");

    // An id without a file name is never handed to the loader.
    EXPECT_EQ(TN_LoadLibraryById(nullptr, 52), nullptr);
    ASSERT_EQ(host.boxes.size(), 2u);
    // The file name is empty, so the text begins with the blank that normally follows it.
    EXPECT_EQ(host.boxes[1].text, " DLL could not be loaded, rc = 126");
}

TEST_F(Binding, StandInsBindEveryName) {
    ASSERT_EQ(PTRSDEFS_BindSerialLibrary(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindModemLibrary(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindSerialDiagnosis(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindRecorder(nullptr), 1);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_NE(gXferProto.PortOpenMSWin32, nullptr);
    EXPECT_NE(gXferProto.CompuServeBPlusRespond, nullptr);
    EXPECT_NE(gModem.MDM_GetDefaultSerialParams, nullptr);
    EXPECT_NE(gDiag.TVDiagnoseSerialPorts, nullptr);
    EXPECT_NE(gRecorder.REC_InitScriptMode, nullptr);
    // Binding the recorder also marks it as present in the current session, which is why the
    // fixture sets one.
    EXPECT_EQ(session_->recorder, 1u);

    // A port mapped to no device does not open; its status says so.
    setenv("TARVIC_COM1", "", 1);
    EXPECT_EQ(gXferProto.PortOpenMSWin32(0, 9600, 'N', 8, 1), -2);
    unsetenv("TARVIC_COM1");
    char text[16] = "x";
    EXPECT_EQ(gModem.TVModemGetCurModemParam(nullptr, 258, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// Hides one export at a time from a library that does load. Error 127, procedure not found, tells
// this case from the missing file's 126. The bind must then drop the library and clear its table.
TEST_F(Binding, EveryNameIsChecked) {
    struct Missing {
        const char* name;
        int (*bind)(HWND);
        int id;
    };
    const Missing kMissing[] = {
        {"CompuServeBPlusRespond", PTRSDEFS_BindSerialLibrary, TVLIBID_XFERPROTO},
        {"MDM_GetDefaultSerialParams", PTRSDEFS_BindModemLibrary, TVLIBID_MODEM},
        {"TVDiagnoseSerialPorts", PTRSDEFS_BindSerialDiagnosis, TVLIBID_SERIALDIAG},
        {"REC_SetScriptMode", PTRSDEFS_BindRecorder, TVLIBID_RECORDER},
    };
    for (const auto& m : kMissing) {
        SCOPED_TRACE(m.name);
        host.boxes.clear();
        // Replaces the name hidden in the previous round, so exactly one export is withheld per
        // bind.
        host.hiddenExport = m.name;
        EXPECT_EQ(m.bind(nullptr), 0);
        EXPECT_EQ(PTRSDEFS_Module(m.id), nullptr) << "a library that lacks a name is not kept";
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_NE(host.boxes[0].text.find("DLL could not be loaded, rc = 127"), std::string::npos);
    }
    // Neither of these two names was hidden. They are null because one missing export empties the
    // whole table.
    EXPECT_EQ(gRecorder.REC_Init, nullptr);
    EXPECT_EQ(gXferProto.PortOpenMSWin32, nullptr);
}

// A missing library affects only its own bind: the serial diagnosis is not on the list and still
// loads.
TEST_F(Binding, TelnetWorksWithoutTheSerialLibraries) {
    host.missingLibraries = {TVLIBID_XFERPROTO, TVLIBID_MODEM, TVLIBID_RECORDER};
    EXPECT_EQ(PTRSDEFS_BindSerialLibrary(nullptr), 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "TVXFERPROTO.DLL DLL could not be loaded, rc = 126");
    EXPECT_EQ(PTRSDEFS_BindSerialDiagnosis(nullptr), 1);
}

// The serial library and the recorder are bound twice, the modem library once. A repeated bind
// reuses the loaded module, so five binds make three loads and must end in three frees. A second
// load without its own free would keep the library in memory.
TEST_F(Binding, UnbindFreesEachLibraryOnce) {
    ASSERT_EQ(PTRSDEFS_BindSerialLibrary(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindSerialLibrary(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindRecorder(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindRecorder(nullptr), 1);
    ASSERT_EQ(PTRSDEFS_BindModemLibrary(nullptr), 1);
    EXPECT_EQ(host.loads[TVLIBID_XFERPROTO], 1);
    EXPECT_EQ(host.loads[TVLIBID_RECORDER], 1);
    PTRSDEFS_UnbindAll();
    EXPECT_EQ(host.frees, 3);
    EXPECT_EQ(PTRSDEFS_Module(TVLIBID_XFERPROTO), nullptr);
    EXPECT_EQ(PTRSDEFS_Module(TVLIBID_RECORDER), nullptr);
    EXPECT_EQ(PTRSDEFS_Module(TVLIBID_MODEM), nullptr);
    EXPECT_EQ(gRecorder.REC_Init, nullptr);
}

}  // namespace

#include "aftbind.h"

namespace {

// The transfer binding lives in a record of the caller, which starts zeroed and must still hold
// null pointers after the failure.
TEST_F(Binding, TransferLibraryMissingIsReported) {
    host.missingLibraries = {TVLIBID_ASCIIXFER};
    AFT_BINDING binding{};
    EXPECT_EQ(AFT_BindTransferLibrary(nullptr, &binding), 0);
    EXPECT_EQ(binding.AFT_Create, nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "TVASCIIXFER.DLL DLL could not be loaded, rc = 126");
    // Unbinding follows a failed bind here, so it has to accept a record for which nothing was
    // loaded.
    AFT_UnbindTransferLibrary(&binding);
}

}  // namespace
