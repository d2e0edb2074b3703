// The interpreter tests' formatter: what it printed and what the page holds.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> g_printedPages;
// false: printed pages are dropped (a null page sink).
extern bool g_keepPages;
// The bytes of the page not yet printed.
std::string RF_PageBytes();
// Every printed page and then the open one.
std::string RF_AllBytes();
// No pages, an empty buffer, the position at the top.
void RF_Reset();
