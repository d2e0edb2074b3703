// The print service's client library, loaded on first call (<platform/internal/late.h>).
#pragma once

#include <cups/cups.h>

#include <platform/internal/late.h>

// Redirects the CUPS functions named here through TV_LATE_CALL, so callers keep writing ordinary
// CUPS calls. The real header comes first, since its declarations would otherwise be rewritten by
// these macros. Inside its own expansion a macro's name is not expanded again, so the second
// argument still names the real function. A CUPS function without a line here stays a direct
// reference to the library.
#define cupsAddOption TV_LATE_CALL(Cups, cupsAddOption)
#define cupsCancelDestJob TV_LATE_CALL(Cups, cupsCancelDestJob)
#define cupsCopyDestInfo TV_LATE_CALL(Cups, cupsCopyDestInfo)
#define cupsCreateDestJob TV_LATE_CALL(Cups, cupsCreateDestJob)
#define cupsEncryption TV_LATE_CALL(Cups, cupsEncryption)
#define cupsEnumDests TV_LATE_CALL(Cups, cupsEnumDests)
#define cupsFindDestDefault TV_LATE_CALL(Cups, cupsFindDestDefault)
#define cupsFinishDestDocument TV_LATE_CALL(Cups, cupsFinishDestDocument)
#define cupsFreeDestInfo TV_LATE_CALL(Cups, cupsFreeDestInfo)
#define cupsFreeDests TV_LATE_CALL(Cups, cupsFreeDests)
#define cupsFreeOptions TV_LATE_CALL(Cups, cupsFreeOptions)
#define cupsGetDestMediaByIndex TV_LATE_CALL(Cups, cupsGetDestMediaByIndex)
#define cupsGetDestMediaByName TV_LATE_CALL(Cups, cupsGetDestMediaByName)
#define cupsGetDestMediaCount TV_LATE_CALL(Cups, cupsGetDestMediaCount)
#define cupsGetDestMediaDefault TV_LATE_CALL(Cups, cupsGetDestMediaDefault)
#define cupsGetNamedDest TV_LATE_CALL(Cups, cupsGetNamedDest)
#define cupsGetOption TV_LATE_CALL(Cups, cupsGetOption)
#define cupsServer TV_LATE_CALL(Cups, cupsServer)
#define cupsSetServer TV_LATE_CALL(Cups, cupsSetServer)
#define cupsStartDestDocument TV_LATE_CALL(Cups, cupsStartDestDocument)
#define cupsWriteRequestData TV_LATE_CALL(Cups, cupsWriteRequestData)
// The http and ipp functions carry the Cups tag too, because the CUPS client library itself
// exports them beside the cups ones.
#define httpClose TV_LATE_CALL(Cups, httpClose)
#define httpConnect2 TV_LATE_CALL(Cups, httpConnect2)
#define ippGetResolution TV_LATE_CALL(Cups, ippGetResolution)
#define ippPort TV_LATE_CALL(Cups, ippPort)
