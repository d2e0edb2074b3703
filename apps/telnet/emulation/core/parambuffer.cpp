/*
 * Collects the bytes of one sequence in a growing, zero-terminated heap buffer and reads signed
 * decimal parameters out of it. Appending doubles the storage when needed and stops at the cap of
 * the sequence. The readers rest on the closing zero: they scan up to the first byte that is no
 * digit and check no length. The list and rectangle readers walk the text by adding up the byte
 * counts ParseInt returns.
 */
#include "parambuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

CParamBuffer::CParamBuffer(int capacity) : m_capacity(std::max(capacity, 4)) {
    m_pBuffer = new BYTE[m_capacity];
    std::memset(m_pBuffer, 0, 4);
}

CParamBuffer::~CParamBuffer() { delete[] m_pBuffer; }

// Copies only the m_length collected bytes, not the zero behind them, so the caller must write the
// terminator again after growing.
void CParamBuffer::Grow() {
    const int capacity = m_capacity * 2;
    BYTE* grown = new BYTE[capacity];
    std::memcpy(grown, m_pBuffer, static_cast<size_t>(m_length));
    delete[] m_pBuffer;
    m_pBuffer = grown;
    m_capacity = capacity;
}

// Returns the bytes consumed, 0 when no number starts here. "-12;" gives -12 and 3; a lone '-'
// gives the negated default and 1.
int CParamBuffer::ParseInt(const BYTE* text, int* value, int defaultValue) {
    int consumed = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        ++consumed;
    }
    if (text[consumed] < '0' || text[consumed] > '9') {
        *value = negative ? -defaultValue : defaultValue;
        return consumed;
    }
    // Digit runs beyond what fits saturate; every digit is still consumed.
    long long n = 0;
    while (text[consumed] >= '0' && text[consumed] <= '9') {
        n = std::min<long long>(n * 10 + (text[consumed] - '0'), INT_MAX);
        ++consumed;
    }
    *value = static_cast<int>(negative ? -n : n);
    return consumed;
}

// A position outside the collected text is moved to the terminator, which yields the default.
int CParamBuffer::ParseIntAt(int position, int* value, int defaultValue) const {
    if (position < 0 || position > m_length) position = m_length;
    return ParseInt(m_pBuffer + position, value, defaultValue);
}

// Each value needs a ';' before it, and an absent one leaves the caller's entry alone: ";;3" with
// count 2 sets only values[1]. The array needs count + 1 entries for the closing 0.
bool CParamBuffer::ParseList(const BYTE* text, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        const BYTE b = *text;
        if (b == 0) return false;
        ++text;
        if (b != ';') return false;
        if (*text != 0) {
            int v = 0;
            const int n = ParseInt(text, &v, 0);
            if (n > 0) {
                values[i] = v;
                text += n;
            }
        }
    }
    values[count] = 0;
    return true;
}

// Reads 1-based top;left;bottom;right into the 0-based rect[1], [0], [3], [2]; a 0 keeps the
// entry. The result counts one separator per number even at the end of the text, so "2;3;10;20"
// returns 10.
int CParamBuffer::ParseRect(int* rect, const BYTE* text) const {
    if (!text) text = m_pBuffer;
    if (!text[0]) return 0;
    int v = 0;
    const int a = ParseInt(text, &v, 0);
    if (a == 0) return 0;
    if (v != 0) rect[1] = v - 1;
    // A separator position at the end of the text reads as an absent number.
    if (!text[a]) return a + 1;
    const int b = ParseInt(text + a + 1, &v, 0);
    if (b == 0) return a + 1;
    if (v != 0) rect[0] = v - 1;
    if (!text[a + 1 + b]) return a + b + 2;
    const int c = ParseInt(text + a + b + 2, &v, 0);
    if (c == 0) return a + b + 2;
    if (v != 0) rect[3] = v - 1;
    if (!text[a + b + 2 + c]) return a + b + c + 3;
    const int d = ParseInt(text + a + b + c + 3, &v, 0);
    if (d == 0) return a + b + c + 3;
    if (v != 0) rect[2] = v - 1;
    return a + b + c + d + 4;
}

int CParamBuffer::AppendSpan(const BYTE* bytes, int count) {
    const int n = count < m_limit - m_length ? count : m_limit - m_length;
    if (n <= 0) return 0;
    while (m_length + n >= m_capacity) Grow();
    std::memcpy(m_pBuffer + m_length, bytes, static_cast<size_t>(n));
    m_length += n;
    m_pBuffer[m_length] = 0;
    return n;
}
