// What the Windows-shaped answers of the floor leave out about this Linux
// machine: the kernel's own name and version, the processor's model, the
// boot command line, input devices, network interfaces and the Debian
// package a file belongs to. Support reports show these facts as they are.
//
// The /proc and /sys files are read below a root ("/" by default); tests
// point it at a fixture folder with SetRoot or TARVIC_HOSTINFO_ROOT.
// Each reader has a text form (the ...From functions) for fixtures and fuzzing.
#pragma once

#include <platform/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::hostinfo {

// The folder that stands for "/" when reading /proc and /sys; "" or "/"
// is the machine itself. The environment's TARVIC_HOSTINFO_ROOT is the
// default.
TV_INTERNAL void SetRoot(const std::string& root);
TV_INTERNAL std::string Root();

// "uname -srvm": kernel name, release, version and machine. Under a fixture
// root the first three come from proc/sys/kernel/{ostype,osrelease,version}.
TV_INTERNAL std::string SystemText();

// The first "model name" of /proc/cpuinfo, else its "Hardware" line, else
// the machine name of uname.
TV_INTERNAL std::string ProcessorName();
TV_INTERNAL std::string ProcessorNameFrom(const std::string& cpuinfo, const std::string& machine);

// True when the kernel was started single-user, rescue or emergency
// ("single", "S", "1" as a word, systemd's rescue/emergency targets).
TV_INTERNAL bool FailSafeBoot();
TV_INTERNAL bool FailSafeCommandLine(const std::string& cmdline);

// True when an input device has a mouse handler (/proc/bus/input/devices).
TV_INTERNAL bool MousePresent();
TV_INTERNAL bool MouseInDevices(const std::string& devices);

// True when an interface other than loopback is up (/sys/class/net).
TV_INTERNAL bool NetworkPresent();

// The Debian package that installed a host file, with its version and
// summary; false when none (or dpkg-query is missing or slower than 2 s).
// dpkg-query runs without a shell; the path is one argument.
struct Package {
    std::string name;
    std::string version;
    std::string summary;
};
TV_INTERNAL bool PackageOf(const std::string& hostPath, Package& out);
// "pkg: /path" lines of dpkg-query -S: the package that owns `path`.
TV_INTERNAL bool PackageFromSearch(const std::string& output, const std::string& path, std::string& name);
// The two lines (version, summary) of the format PackageOf asks for.
TV_INTERNAL bool PackageFromShow(const std::string& output, Package& out);

// The machine's own name as the name service knows it: its aliases and its
// IPv4 addresses in the order the look-up gives them. The look-up is given
// `timeoutMs`; a slower one counts as failed (and is left to finish alone).
struct HostEntry {
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
};
TV_INTERNAL bool LookUpHost(const std::string& name, int timeoutMs, HostEntry& out);
// Tests put a look-up of their own in the name service's place (null: the
// real one again).
using HostLookup = std::function<bool(const std::string& name, HostEntry& out)>;
TV_INTERNAL void SetHostLookup(HostLookup lookup);

// The host form of a Windows path ("Z:\usr\bin\uname" is /usr/bin/uname).
TV_INTERNAL std::string HostPathOf(const std::string& windowsPath);
// The Windows form of an absolute host path.
TV_INTERNAL std::string WindowsPathOf(const std::string& hostPath);

// Runs a program (found on PATH) with arguments, no shell, and gives its
// standard output; false on a start failure, a non-zero exit or when it
// runs longer than `timeoutMs` (it is killed then).
TV_INTERNAL bool RunForOutput(const std::string& program, const std::string* args, int argCount, int timeoutMs,
                              std::string& output);

}  // namespace platform::hostinfo
