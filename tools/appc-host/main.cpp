// appc-host: the scripted APPC partner as a program of its own.
//   appc-host --socket PATH SCRIPT
// serves every conversation of the provider stand-ins that reach PATH with
// SCRIPT, one line per event on standard output, until it is ended.
#include "host.h"

#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_end = 0;

void End(int) { g_end = 1; }

std::string Texts(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath, scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc) socketPath = argv[++i];
        else scriptPath = a;
    }
    if (socketPath.empty() || scriptPath.empty()) {
        std::fprintf(stderr, "usage: appc-host --socket PATH SCRIPT\n");
        return 2;
    }
    std::ifstream file(scriptPath);
    if (!file) {
        std::fprintf(stderr, "appc-host: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    appchost::Host host(text.str());
    if (!host.Error().empty()) {
        std::fprintf(stderr, "appc-host: %s\n", host.Error().c_str());
        return 2;
    }
    // The password of an allocation is never printed.
    host.SetObserver([](const appchost::Event& e) {
        if (e.kind == appchost::EventKind::Allocate) {
            std::printf("%d allocate system=%s partner=%s record=%zu bytes\n", e.conversation,
                        Texts(e.allocation.system, sizeof e.allocation.system).c_str(),
                        Texts(e.allocation.partner, sizeof e.allocation.partner).c_str(), e.data.size());
        } else if (e.kind == appchost::EventKind::Delivered) {
            std::printf("%d delivered %zu bytes\n", e.conversation, e.delivered);
        } else {
            std::printf("%d %s %zu bytes\n", e.conversation, appchost::Name(e.kind), e.data.size());
        }
        std::fflush(stdout);
    });
    std::signal(SIGTERM, End);
    std::signal(SIGINT, End);
    if (!host.Start(socketPath)) {
        std::fprintf(stderr, "appc-host: cannot listen at %s\n", socketPath.c_str());
        return 1;
    }
    std::printf("listening %s\n", socketPath.c_str());
    std::fflush(stdout);
    while (!g_end) pause();
    host.Stop();
    for (auto& f : host.Failures()) std::fprintf(stderr, "appc-host: %s\n", f.c_str());
    return host.Failures().empty() ? 0 : 1;
}
