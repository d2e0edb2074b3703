// The private cupsd of the printer program's tests (printers.h).
#include "printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace hptest {

namespace {

// Sets up one job listener and one print server for the whole test process and hands them out
// through Cupsd() and Listener(). The listener is made first because the queue needs its port. If
// the server or queue fails to start, the server is dropped and CUPS_SERVER is redirected.
std::unique_ptr<tvtest::JobListener> gListener;
std::unique_ptr<tvtest::PrivateCupsd> gCupsd;

class Printers : public ::testing::Environment {
public:
    void SetUp() override {
        gListener = std::make_unique<tvtest::JobListener>();
        if (tvtest::PrivateCupsd::Available()) {
            gCupsd = std::make_unique<tvtest::PrivateCupsd>();
            if (gCupsd->Start() && gCupsd->AddRawQueue(kRawQueue, gListener->Port(), true)) return;
            gCupsd.reset();
        }
        setenv("CUPS_SERVER", "/nonexistent/hostprint-tests.sock", 1);
    }
    void TearDown() override {
        // The server goes before the listener that its queue points to.
        gCupsd.reset();
        gListener.reset();
    }
};

[[maybe_unused]] ::testing::Environment* const kPrinters = ::testing::AddGlobalTestEnvironment(new Printers);

}  // namespace

tvtest::PrivateCupsd* Cupsd() { return gCupsd.get(); }
// Valid only between SetUp and TearDown.
tvtest::JobListener& Listener() { return *gListener; }

}  // namespace hptest
