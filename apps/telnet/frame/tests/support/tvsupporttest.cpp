// A support library for the frame's tests: keeps the comment lines it is
// given, by target, for the test to read back.
#include <platform/types.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> gLines;
}

extern "C" TVAPI_EXPORT int TVSuppAddComment(LPARAM target, const char* line) {
    gLines.push_back(std::to_string(static_cast<long long>(target)) + ":" + (line ? line : ""));
    return 1;
}

extern "C" TVAPI_EXPORT int TVSuppTestLineCount() { return static_cast<int>(gLines.size()); }

extern "C" TVAPI_EXPORT const char* TVSuppTestLine(int index) {
    return index >= 0 && index < static_cast<int>(gLines.size()) ? gLines[static_cast<size_t>(index)].c_str() : "";
}
