#include "fileio.h"

#include "tnhost.h"

#include <cstring>

namespace {
constexpr int kFill = 2046;
constexpr char kEndOfFile = 26;
}  // namespace

FILEIO_READER* FILEIO_Open(const char* path, FILEIO_READER* reader) {
    if (!reader) return nullptr;
    std::memset(reader, 0, sizeof *reader);
    reader->file = TN_Host().TV_OpenFileRead(path);
    if (reader->file == HFILE_ERROR) return nullptr;
    return reader;
}

void FILEIO_Close(FILEIO_READER* reader) {
    if (reader && reader->file != HFILE_ERROR) {
        TN_Host().TV_CloseFile(reader->file);
        reader->file = HFILE_ERROR;
    }
}

LONG FILEIO_Seek(FILEIO_READER* reader, LONG offset, int origin) {
    if (!reader || reader->file == HFILE_ERROR) return -1;
    const LONG at = TN_Host().TV_FileSeek(reader->file, offset, origin);
    if (at < 0) return -1;
    reader->nextPosition = offset;
    reader->readIndex = reader->byteCount = 0;
    reader->end = 0;
    return at;
}

char* FILEIO_ReadLine(FILEIO_READER* reader, char* line, int size) {
    if (!reader || reader->end || size <= 0 || reader->file == HFILE_ERROR) return nullptr;
    line[size - 1] = '\0';
    int stored = 0;
    for (;;) {
        if (reader->nextPosition == 0 || reader->readIndex >= reader->byteCount) {
            int got = -1;
            if (TN_Host().TV_FileSeek(reader->file, reader->nextPosition, 0) >= 0) {
                got = TN_Host().TV_ReadFile(reader->file, reader->buffer, kFill);
            }
            if (got <= 0) {
                reader->nextPosition = 0;
                reader->readIndex = reader->byteCount = 0;
                reader->end = 1;
                // A last line without a line feed is still a line.
                if (stored == 0) return nullptr;
                line[stored] = '\0';
                return line;
            }
            reader->readIndex = 0;
            reader->byteCount = got;
            reader->nextPosition += got;
        }
        const char c = reader->buffer[reader->readIndex];
        if (c == kEndOfFile) {
            reader->end = 1;
            ++reader->readIndex;
            if (stored == 0) return nullptr;
            line[stored] = '\0';
            return line;
        }
        if (c == '\n') {
            // The line feed ends this line even when the line filled the
            // buffer, so no empty line follows a line of exactly size - 1.
            ++reader->readIndex;
            line[stored] = '\0';
            return line;
        }
        if (c == '\r') {
            ++reader->readIndex;
            continue;
        }
        if (stored >= size - 1) return line;
        line[stored++] = c;
        ++reader->readIndex;
    }
}
