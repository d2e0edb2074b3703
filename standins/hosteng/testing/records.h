// Records written as text in the data-stream tests, and the split of a
// fuzz input into records.
#pragma once

#include <ebcdic.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace hosttest {

// "F5 C3 'TEXT' 11 40 40": hex bytes and quoted text in code page 37.
inline std::string R(const std::string& spec) {
    static const ebcdic::CodePage cp(37);
    std::string out;
    for (size_t i = 0; i < spec.size();) {
        if (spec[i] == ' ') {
            ++i;
        } else if (spec[i] == '\'') {
            size_t j = spec.find('\'', i + 1);
            for (size_t k = i + 1; k < j; ++k) out.push_back(static_cast<char>(cp.ToHost(static_cast<uint8_t>(spec[k]))));
            i = j + 1;
        } else {
            out.push_back(static_cast<char>(std::stoi(spec.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

// Bytes as "7D C2 F2".
inline std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
        out += b;
    }
    return out;
}

// Calls `record` with each piece of `data` between 0xFF 0xEF pairs (as
// Telnet ends records), the last piece too.
template <class Fn>
void ForEachRecord(const uint8_t* data, size_t size, Fn record) {
    std::string piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xEF) {
            record(piece);
            piece.clear();
            ++i;
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    record(piece);
}

}  // namespace hosttest
