// The collecting buffer every escape-sequence parser is built on, with the
// small decimal parsers the emulators read their parameters with.
#pragma once

#include <platform/types.h>

// Caps on one collected sequence: parameters of a control sequence are
// short; control strings (soft fonts, ReGIS, sixel data) may be long.
constexpr int PARAM_LIMIT_SEQUENCE = 1024;
constexpr int PARAM_LIMIT_STRING = 4 * 1024 * 1024;

class CParamBuffer {
public:
    explicit CParamBuffer(int capacity);
    virtual ~CParamBuffer();
    CParamBuffer(const CParamBuffer&) = delete;
    CParamBuffer& operator=(const CParamBuffer&) = delete;

    virtual int TakeByte(BYTE) { return 0; }
    virtual int PutByte(BYTE, int) { return 0; }
    virtual void Reset() {}

    // Appends a byte and keeps the buffer zero-terminated. False when the
    // sequence reached its cap; the byte is then dropped and the caller
    // abandons the sequence.
    bool Append(BYTE b) {
        if (m_length >= m_limit) return false;
        if (m_length >= m_capacity - 1) Grow();
        m_pBuffer[m_length++] = b;
        m_pBuffer[m_length] = 0;
        return true;
    }
    // Appends as many of `count` bytes as the cap leaves room for, kept
    // zero-terminated; how many were taken.
    int AppendSpan(const BYTE* bytes, int count);
    void Empty() {
        m_length = 0;
        m_pBuffer[0] = 0;
    }
    void Terminate() { m_pBuffer[m_length] = 0; }
    // The cap of the sequence being collected (PARAM_LIMIT_*).
    void SetLimit(int limit) { m_limit = limit; }

    static int ParseInt(const BYTE* text, int* value, int defaultValue);
    int ParseIntAt(int position, int* value, int defaultValue) const;
    static bool ParseList(const BYTE* text, int* values, int count);
    int ParseRect(int* rect, const BYTE* text) const;

    const BYTE* Data() const { return m_pBuffer; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }

    BYTE m_stateFlags = 0;
    BYTE* m_pBuffer;
    int m_capacity;
    int m_length = 0;
    int m_intList[10] = {};
    int m_intListCapacity = 10;
    int m_intListCount = 0;

private:
    // Doubles the capacity, keeping what was collected.
    void Grow();
    int m_limit = PARAM_LIMIT_SEQUENCE;
};
