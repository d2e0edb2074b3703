// ASCII transfers, the stand-in's own: a text file line by line to the
// port, and whatever arrives into a file until the line stays quiet.
#include "child.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace xferproto;

namespace {

using Clock = std::chrono::steady_clock;

// How long bytes still owed to the line may take at the end of a send.
constexpr int kDrainMs = 10000;

// Hands all of `data` to the port, stepping while it is full; false when
// the run is to stop.
bool WriteAll(XFER_PORT* port, const std::string& data, XFER_STATUS* st, XFER_IDLE_ROUTINE idle) {
    size_t done = 0;
    while (done < data.size()) {
        // The port may take less than it was offered; done marks where the next try starts.
        int k = port->Write(port, data.data() + done, static_cast<int>(data.size() - done));
        if (k == XFER_PORT_CLOSED) return false;
        done += static_cast<size_t>(k > 0 ? k : 0);
        // Runs just when nothing was taken, so a port that keeps accepting is not slowed down.
        if (k <= 0 && !Step(port, st, idle, 20)) return false;
    }
    return true;
}

}  // namespace

int AsciiSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                         int, int stripLF, int lineDelay, const int32_t* options) {
    if (!port || !file || !*file) return XFER_REFUSED;
    std::vector<std::string> files = FilesOf(file, Options(options).Has(XFEROPT_INCLUDE_SUBDIRS));
    if (files.empty()) {
        Say(port, message, std::string("no such file: ") + file);
        return XFER_FILE_ERROR;
    }
    // One status serves the whole run: FileNumber counts up over the files, while Size and Bytes
    // start anew with each.
    XFER_STATUS st{};
    st.Port = port;
    st.Sending = 1;
    for (const std::string& name : files) {
        // Binary mode keeps CR and LF as they are in the file.
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            Say(port, message, "cannot open " + name);
            return XFER_FILE_ERROR;
        }
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        st.FileName = name.c_str();
        st.FileNumber += 1;
        st.Size = static_cast<int64_t>(text.size());
        st.Bytes = 0;
        Say(port, message, "Sending: " + name);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A line includes its LF, and the last one may lack it: "ab\ncd" gives 0 to 3, then 3
            // to 5.
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(start, end - start);
            // Just the LF goes, so "ab\r\n" is sent as "ab\r".
            if (stripLF && !line.empty() && line.back() == '\n') line.pop_back();
            if (!WriteAll(port, line, &st, idle)) return XFER_ABORTED;
            // Counts the position in the file, not the bytes sent, so it reaches Size even when
            // LFs are stripped.
            st.Bytes = static_cast<int64_t>(end);
            start = end;
            // Called after each line even with no delay set, so a stop is noticed between lines.
            if (!Step(port, &st, idle, lineDelay > 0 ? lineDelay : 0)) return XFER_ABORTED;
        }
    }
    auto until = Clock::now() + std::chrono::milliseconds(kDrainMs);
    // The files are already handed over here; if the time runs out with bytes still pending, the
    // result is XFER_OK all the same.
    while (port->Pending(port) > 0 && Clock::now() < until) {
        port->Write(port, nullptr, 0);
        if (!Step(port, &st, idle, 20)) return XFER_ABORTED;
    }
    return XFER_OK;
}

int AsciiReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                            int, int stripLF, const int32_t* options) {
    if (!port || !file || !*file) return XFER_REFUSED;
    const int timeout = Options(options).ValueOf(XFEROPT_TIMEOUT, 10000);
    // An existing file is emptied at once, before anything has arrived.
    FILE* out = std::fopen(file, "wb");
    if (!out) {
        Say(port, message, std::string("cannot open ") + file);
        return XFER_FILE_ERROR;
    }
    XFER_STATUS st{};
    st.Port = port;
    st.FileName = file;
    st.FileNumber = 1;
    st.ShowZero = 1;
    Say(port, message, std::string("Receiving: ") + file);
    // The quiet time counts from here, so a line that never speaks ends the run after the timeout
    // with XFER_OK and an empty file.
    auto last = Clock::now();
    int result = XFER_OK;
    char buf[4096];
    for (;;) {
        int n = port->Read(port, buf, sizeof buf);
        // What arrived before the port closed stays in the file.
        if (n == XFER_PORT_CLOSED) {
            result = XFER_ABORTED;
            break;
        }
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                if (!(stripLF && buf[i] == '\n')) std::fputc(buf[i], out);
            // Counts what came over the line, including LFs that were not written.
            st.Bytes += n;
            last = Clock::now();
            continue;
        }
        if (Clock::now() - last >= std::chrono::milliseconds(timeout)) break;
        if (!Step(port, &st, idle, 50)) {
            result = XFER_ABORTED;
            break;
        }
    }
    std::fclose(out);
    return result;
}
