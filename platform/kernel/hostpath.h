// How Windows paths map onto the host's file system.
//
// Drive letters are folders: C: is $TARVIC_DRIVE_C, or $XDG_DATA_HOME/tarvic/c
// by default; any other letter L exists when $TARVIC_DRIVE_L names a folder;
// Z: is the host's root unless overridden, so every host path has a Windows
// form. Either separator is accepted, and existing names are found whatever
// their case, as the system's code spells its file names in any case.
#pragma once

#include <platform/types.h>

#include <string>
#include <string_view>

namespace platform::kernel {

// Host folder of a drive (no trailing slash, "/" for a root), or "" when the
// drive does not exist. Drive C's folder is created on first use. Each
// thread keeps the answer while the drive's variables keep their values, so
// a call makes no system call; a path with a drive letter and a root does
// not ask for the current directory.
TV_INTERNAL std::string DriveRoot(char letter);

// The host path of a Windows path, relative ones taken from the current
// directory. Existing components are matched case-insensitively; the rest
// keep the caller's spelling. "" when the path names no drive that exists.
TV_INTERNAL std::string HostPath(std::string_view windowsPath);

// HostPath without the case matching: the components as the caller spelled
// them, with no system call. Where this path exists, HostPath gives it too
// (every component of it exists as spelled), so a caller that checks the
// file anyway can try it first and match case only when it is missing.
TV_INTERNAL std::string SpelledHostPath(std::string_view windowsPath);
// The same answer, kept by the calling thread until its next call (no copy:
// a profile read asks for it several hundred times a second).
TV_INTERNAL const std::string& SpelledHostPathRef(std::string_view windowsPath);

// The Windows form ("C:\DIR\FILE") of an absolute host path.
TV_INTERNAL std::string WindowsPath(std::string_view hostPath);

// The Windows form of the Windows folder (C:\WINDOWS), created on first use.
TV_INTERNAL std::string WindowsDirectory();

// Makes the folder and any missing folder above it for the user alone (mode
// 0700): drive C holds settings with stored passwords, traces and captures.
// Folders that exist are left as they are. False when it is not a folder.
TV_INTERNAL bool MakeOwnFolders(const std::string& hostPath);

// True for "C:\x", "\x", "/x" and "\\server\x" forms.
TV_INTERNAL bool IsAbsoluteWindowsPath(std::string_view path);

}  // namespace platform::kernel
