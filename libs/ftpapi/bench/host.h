// The host side of the FTP benchmark, on the C library's sockets: vsftpd
// started on a free loopback port over a folder, a plain socket copy of the
// same bytes, files and CPU time.
#pragma once

#include <string>

namespace ftpbench {

// vsftpd over `root` in the foreground; its port, or 0.
int StartVsftpd(const std::string& root, const std::string& dir);
void StopVsftpd();
// A file of `bytes` pseudo-random bytes.
bool MakeFile(const std::string& path, std::size_t bytes);
bool SameFiles(const std::string& a, const std::string& b);
// Seconds of wall time and of CPU time (user + system) of one plain
// loopback copy of the file: a sender thread writes it, this thread reads it.
void PlainCopy(const std::string& path, double* wall, double* cpu);
double CpuSeconds();
double WallSeconds();

}  // namespace ftpbench
