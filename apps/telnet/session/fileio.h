// A buffered reader that returns a text file line by line: lines end with a
// line feed, carriage returns are dropped, ^Z ends the file.
#pragma once

#include <platform/types.h>

struct FILEIO_READER {
    CHAR buffer[2048];
    LONG nextPosition;
    HFILE file;
    INT readIndex;
    INT byteCount;
    INT end;
};

TV_INTERNAL FILEIO_READER* FILEIO_Open(const char* path, FILEIO_READER* reader);
TV_INTERNAL void FILEIO_Close(FILEIO_READER* reader);
TV_INTERNAL LONG FILEIO_Seek(FILEIO_READER* reader, LONG offset, int origin);
TV_INTERNAL char* FILEIO_ReadLine(FILEIO_READER* reader, char* line, int size);
