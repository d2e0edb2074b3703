// The library attaches at the test program's first module call, once the
// sandbox is in place (a start before main would attach outside it).
#include <platform/module.h>

#include <gtest/gtest.h>

namespace {

class CoreAttached : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(GetModuleHandleA("TVCORE32.DLL"), nullptr); }
};

const ::testing::Environment* const kCoreAttached = ::testing::AddGlobalTestEnvironment(new CoreAttached);

}  // namespace
