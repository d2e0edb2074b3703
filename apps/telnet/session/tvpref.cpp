/*
 * Parses one decimal number from a comma-separated profile field.
 */
#include "tvpref.h"

const char* TN_GetNumber(const char* text, long long* value) {
    const char* p = text;
    if (*p == ',') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return nullptr;
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits beyond the twelfth are passed over but not added, so the value cannot overflow.
        if (n < 100000000000LL) n = n * 10 + (*p - '0');
        ++p;
    }
    *value = negative ? -n : n;
    return p;
}
