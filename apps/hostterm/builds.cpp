// The two builds' differences, and the process-wide state they share.
#include "hostterm.h"

#include <tvtoolbox.h>

#include <cstring>
#include <string>
#include <vector>

const HT_BUILD kTerm3270 = {"term3270", TVLIBID_3270ENG, 0xB5F8, 0x620, 0x75C, 60, false};
const HT_BUILD kTerm5250 = {"term5250", TVLIBID_5250ENG, 0x7E48, 0x51C, 0x658, 55, true};

namespace {
const HT_BUILD* gBuild = &kTerm3270;
HT_STATE gState;

// The command line's words; the toolbox's tokenizer keeps quoted blanks
// inside a word (and the quotes with it).
std::vector<std::string> WordsOf(const char* commandLine) {
    std::vector<std::string> words;
    if (commandLine == nullptr) return words;
    std::string copy = commandLine;
    LPSTR next = nullptr;
    for (LPSTR word = TVStrTokSafe(copy.data(), " \t", &next); word != nullptr;
         word = TVStrTokSafe(next, " \t", &next)) {
        words.emplace_back(word);
        if (next == nullptr) break;
    }
    return words;
}
}  // namespace

const HT_BUILD& HT_Build() { return *gBuild; }
void HT_SetBuild(const HT_BUILD& build) { gBuild = &build; }

bool HT_IsEmbeddedLine(const char* commandLine) {
    for (const std::string& word : WordsOf(commandLine)) {
        if (word.compare(0, 5, "-xOCX") == 0) return true;
    }
    return false;
}

bool HT_HasMinimiseSwitch(const char* commandLine) {
    for (const std::string& word : WordsOf(commandLine)) {
        if (word.size() == 2 && (word[0] == '-' || word[0] == '/') && (word[1] == 'i' || word[1] == 'I')) return true;
    }
    return false;
}

HT_STATE& HT_State() { return gState; }
void HT_ResetState() { gState = HT_STATE{}; }

int WINAPI HT_SessionText(LPSTR buffer, int size) {
    if (gState.dataBlock == nullptr || buffer == nullptr) return 0;
    const char* text = reinterpret_cast<const char*>(gState.dataBlock + gBuild->recordOffset);
    // The record's text is the engine's; it is read no further than the
    // buffer could take, so an unterminated one is refused, not overrun.
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    const size_t length = strnlen(text, room);
    if (length >= room) return 0;
    std::memcpy(buffer, text, length + 1);
    return 1;
}
