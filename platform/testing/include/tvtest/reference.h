// Reference pictures kept as text beside the tests (one character a pixel).
// TV_REGENERATE=1 rewrites every reference from what the code draws now;
// look at the diff before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tvtest {

inline void ExpectReference(const std::string& dir, const std::string& name, const std::string& actual) {
    const std::string path = dir + "/" + name + ".txt";
    if (std::getenv("TV_REGENERATE") != nullptr) {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing reference " << path << " (run with TV_REGENERATE=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "reference " << path;
}

}  // namespace tvtest
