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
        // The buffered bytes up to the line's end (a line feed or the end-of-
        // file mark) are taken in runs between carriage returns, which are
        // dropped, rather than byte by byte.
        const char* chunk = reader->buffer + reader->readIndex;
        const std::size_t avail = static_cast<std::size_t>(reader->byteCount - reader->readIndex);
        const char* feed = static_cast<const char*>(std::memchr(chunk, '\n', avail));
        const char* mark = static_cast<const char*>(std::memchr(chunk, kEndOfFile, feed ? static_cast<std::size_t>(feed - chunk) : avail));
        const char* stop = mark ? mark : feed;
        const std::size_t span = stop ? static_cast<std::size_t>(stop - chunk) : avail;
        for (std::size_t at = 0; at < span;) {
            const char* cr = static_cast<const char*>(std::memchr(chunk + at, '\r', span - at));
            const std::size_t run = (cr ? static_cast<std::size_t>(cr - chunk) : span) - at;
            const std::size_t room = static_cast<std::size_t>(size - 1 - stored);
            if (run > room) {
                // Full: the rest of the line is left for the next call.
                std::memcpy(line + stored, chunk + at, room);
                reader->readIndex += static_cast<int>(at + room);
                return line;
            }
            std::memcpy(line + stored, chunk + at, run);
            stored += static_cast<int>(run);
            at += run + (cr ? 1 : 0);
        }
        reader->readIndex += static_cast<int>(span);
        if (!stop) continue;
        ++reader->readIndex;
        if (stop == mark) {
            reader->end = 1;
            if (stored == 0) return nullptr;
        }
        // The line feed ends this line even when the line filled the
        // buffer, so no empty line follows a line of exactly size - 1.
        line[stored] = '\0';
        return line;
    }
}
