// tvrc [-I folder]... [-D name[=value]]... -o output.cpp [--depfile file] script.rc
#include "rc.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Command-line driver of the resource compiler. It reads the options, then runs the script through
// Preprocess, Parse, BuildBlob and EmitSource, and writes the resulting source and, on request, a
// make-style dependency file. A usage error returns 2, and a tvrc::Error from any stage returns 1.
int Usage() {
    std::fprintf(stderr, "usage: tvrc [-I folder]... [-D name[=value]]... -o output.cpp [--depfile file] script.rc\n");
    return 2;
}

std::string DepEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includes;
    std::map<std::string, std::string> defines{{"RC_INVOKED", "1"}};
    std::string output, depfile, input;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the rest of the argument or, if nothing follows the option, the next one,
        // advancing i so the loop does not read it again. At the end of the list it gives an empty
        // string, which for -o leads to the usage message.
        auto value = [&](std::size_t skip) -> std::string {
            if (a.size() > skip) return a.substr(skip);
            if (i + 1 < argc) return argv[++i];
            return {};
        };
        if (a.rfind("-I", 0) == 0) {
            includes.push_back(value(2));
        } else if (a.rfind("-D", 0) == 0) {
            const std::string d = value(2);
            const auto eq = d.find('=');
            // Splits at the first '=': "A" defines A as 1, "A=" as empty, and "A=B=C" as "B=C".
            defines[d.substr(0, eq)] = eq == std::string::npos ? "1" : d.substr(eq + 1);
        } else if (a == "-o") {
            output = value(2);
        } else if (a == "--depfile") {
            depfile = value(9);
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            // With several script names, the last one wins.
            input = a;
        }
    }
    if (input.empty() || output.empty()) return Usage();
    try {
        const auto pre = tvrc::Preprocess(input, includes, defines);
        const std::string base = std::filesystem::path(input).parent_path().string();
        // A script named without a folder has an empty parent path, so "." stands in for it.
        const auto script = tvrc::Parse(pre, base.empty() ? "." : base, includes);
        const auto blob = tvrc::BuildBlob(script.resources);
        const std::string source = tvrc::EmitSource(blob, std::filesystem::path(input).filename().string());
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out) throw tvrc::Error("cannot write " + output);
        if (!depfile.empty()) {
            std::ofstream dep(depfile, std::ios::trunc);
            dep << DepEscape(output) << ":";
            for (const auto& d : script.dependencies)
                dep << " \\\n  " << DepEscape(std::filesystem::absolute(d).lexically_normal().string());
            dep << "\n";
        }
    } catch (const tvrc::Error& e) {
        std::fprintf(stderr, "tvrc: %s\n", e.what());
        // Removes the output, even one from an earlier run, so that a build does not take a stale
        // or partial file for a finished one.
        std::filesystem::remove(output);
        return 1;
    }
    return 0;
}
