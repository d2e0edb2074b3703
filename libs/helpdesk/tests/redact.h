// What a support report must not carry: secrets in the files and registry
// keys it takes along. Text stays byte for byte but for the secrets, which
// become "<removed>".
#pragma once

#include <string>

namespace helpdeskreport {

constexpr const char* kRemoved = "<removed>";

// A profile (ini-form) text: the value of every key whose name holds
// "password" (any case), the password field of connection-profile lines
// (field 6 of a "Hosts" line, field 3 of a "Serial_Hosts" line) and any
// "$argon2" text up to the end of its word.
std::string RedactProfileText(const std::string& text);

// A registry value as the report writes it: `text` unless the value's name
// holds "password", or the text holds an "$argon2" hash.
std::string RedactValue(const std::string& name, const std::string& text);

// "$argon2..." words of any text.
std::string RedactHashes(const std::string& text);

}  // namespace helpdeskreport
