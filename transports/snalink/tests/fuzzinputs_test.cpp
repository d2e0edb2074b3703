// The fuzz target's body over random inputs and its seed, in the test run.
#include "../fuzz/snalink_fuzz.cpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

// Each round damages a fresh copy of the seed session, so changes do not pile up, and the fixed
// generator seed repeats the same inputs on every run.
TEST(SnaFuzzInputs, RandomUnitsKeepEveryReplyInItsBuffer) {
    tvsnacoresim::Reset();
    tvllcsim::Reset();
    std::ifstream seed(TV_SNA_SEED, std::ios::binary);
    const std::vector<std::uint8_t> session((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    // An empty seed would make the remainders below divide by zero.
    ASSERT_FALSE(session.empty());
    LLVMFuzzerTestOneInput(session.data(), session.size());
    std::mt19937 rng(52);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> input = session;
        const int flips = 1 + static_cast<int>(rng() % 12);
        for (int f = 0; f < flips; ++f) input[rng() % input.size()] = static_cast<std::uint8_t>(rng());
        // Every fifth round also cuts the input, to anything from nothing to one byte short.
        if (round % 5 == 0) input.resize(rng() % input.size());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
