// What the parts of tvfileio share.
#pragma once

#include "tvfileio.h"

#include <cstddef>

namespace tvfileio {

// Whether the user's language uses double-byte characters: the common
// library's answer when it is loaded, else that of the system's code page.
bool LanguageIsDbcs();

// Whether the byte at `index` of `path` is a path separator, stepping over
// double-byte characters from the start when the language uses them.
class Separators {
public:
    explicit Separators(const char* path);
    bool At(size_t index) const;
    // The last separator before `end` (npos when none).
    size_t Last(size_t end) const;

private:
    const char* path_;
    size_t length_;
    bool dbcs_;
};

// Stack-window check run at load and unload.
bool StackWindowAttach(HINSTANCE instance);
bool StackWindowDetach();

}  // namespace tvfileio
