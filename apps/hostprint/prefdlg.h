// The conversions of "Printer Session Settings", shared with its tests.
#pragma once

#include <cstdint>
#include <string>

// The most bytes a header or trailer keeps in the configuration file.
constexpr int PRT_TRANSPARENT_MAX = 15;

// Two upper-case hex digits a byte.
std::string PRT_TextToHex(const std::string& text);
// Each pair of digits gives a byte; a character that is no hex digit counts
// 0 and an odd last digit is dropped.
std::string PRT_HexToText(const std::string& hex);
// All-kind margins are kept in tenths of an inch: shown as "1.2", or in
// millimetres with one decimal on a metric system, and read back to tenths.
std::string PRT_FormatMeasure(int32_t tenths, int metric);
int32_t PRT_ReadMeasure(const char* text, int metric);
