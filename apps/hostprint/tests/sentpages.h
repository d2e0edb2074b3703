// The pages the program's formatter sends, taken where they would go to the
// printer: the interpreter tests, their fuzz target and benchmark read what
// the program would print without a print job, a printer or a print server.
#pragma once

#include "prtjob.h"
#include "prtoutput.h"

#include <cstring>
#include <string>
#include <vector>

namespace hptest {

// Every page sent since NewJob, in order.
inline std::vector<std::string> g_sentPages;
// false: pages are dropped as they are sent (a benchmark's sink).
inline bool g_keepSentPages = true;

inline int TakePage(const uint8_t* bytes, int length) {
    if (g_keepSentPages) g_sentPages.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return 1;
}

// The bytes of the page not yet sent.
inline std::string OpenPage() {
    const PRT_PAGEBUFFER* p = g_settings.pageBuffer;
    if (!p || p->writePos < offsetof(PRT_PAGEBUFFER, data)) return {};
    return std::string(reinterpret_cast<const char*>(p->data), p->writePos - offsetof(PRT_PAGEBUFFER, data));
}

// Every sent page and then the open one.
inline std::string AllPages() {
    std::string all;
    for (const auto& page : g_sentPages) all += page;
    return all + OpenPage();
}

// Pages go to the list from now on, with no pause before each; a bound
// session, so that full pages are sent as they are while printing.
inline void SendPagesHere(bool keep = true) {
    g_keepSentPages = keep;
    g_pagePauseMs = 0;
    PRT_SetSendPageForTest(TakePage);
    if (g_session) g_session->bound = 1;
}

// No pages sent yet, an empty page buffer, the position at the top and no
// limits until the interpreter sets them.
inline void NewJob() {
    g_sentPages.clear();
    g_fmt = PRT_FORMATTER{};
    g_fmt.columnLimit = g_fmt.lineLimit = 32000;
    PRT_EmptyPage();
}

}  // namespace hptest
