// A private CUPS server for printing tests: cupsd with its own
// configuration, spool and logs in a temporary folder, listening only on a
// Unix socket of that folder (CUPS_SERVER points there), never the
// machine's own server. Queues are made with lpadmin: raw queues to a
// socket:// listener of the test (which receives each job's bytes) and a
// cups-pdf queue. Tests skip when cupsd is not installed.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvtest {

// A TCP listener on loopback that takes whole jobs: each connection's bytes
// until the peer shuts its side.
class JobListener {
public:
    JobListener();
    ~JobListener();
    JobListener(const JobListener&) = delete;
    JobListener& operator=(const JobListener&) = delete;

    int Port() const { return port_; }
    // The next job's bytes; false when none came within `ms`.
    bool Next(std::string& out, int ms = 30000);
    size_t Received();

private:
    void Run();
    int fd_ = -1;
    int port_ = 0;
    bool stop_ = false;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> jobs_;
    size_t taken_ = 0;
};

class PrivateCupsd {
public:
    static bool Available();
    // cups-pdf runs only under a server started as root.
    static bool PdfAvailable();

    PrivateCupsd() = default;
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts the server; false when it could not be started.
    bool Start();
    // A raw queue whose jobs go to `port` on loopback (a JobListener).
    bool AddRawQueue(const std::string& name, int port, bool isDefault = false);
    // A queue of the cups-pdf backend (its PDFs land in its own spool,
    // found again with PdfOutput).
    bool AddPdfQueue(const std::string& name, bool isDefault = false);
    // A queue whose device is the file `path` (file:, which the private
    // server allows): its port is FILE:, and what reaches it lands there.
    bool AddFileQueue(const std::string& name, const std::string& path, bool isDefault = false);
    bool DeleteQueue(const std::string& name);
    // Job lines of lpstat ("all", "completed", "not-completed").
    std::vector<std::string> Jobs(const char* which = "all");
    // Waits until no job is pending or printing.
    bool WaitIdle(int ms = 30000);
    // A PDF cups-pdf made of a job of this server whose title contains
    // `title`, one not answered before; removed when the server goes.
    bool PdfOutput(const std::string& title, std::string& path, int ms = 30000);

    const std::string& Dir() const { return dir_; }

private:
    bool Connectable() const;
    bool OwnJob(const std::string& name) const;
    static bool Finished(const std::string& pdf);
    std::string dir_, socket_;
    long firstJob_ = 1;
    pid_t pid_ = 0;
    std::vector<std::string> pdfOutputs_;
};

// Open sockets of this process (a document held open must hold none).
int OpenSockets();
// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command);

}  // namespace tvtest
