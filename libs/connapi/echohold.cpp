#include "echohold.h"

#include <algorithm>

namespace connapi {

namespace {

// Held typed bytes beyond this are never going to be echoed as one run.
constexpr std::size_t kMostHeld = 4096;

// The byte the host sent echoes the typed one: itself, or for the second
// byte of a line end (CR NUL, CR LF) the LF a host echoes for either.
bool Echoes(const EchoHold::Packet& p, std::size_t at, BYTE host) {
    if (p[at] == host) return true;
    return host == '\n' && (p[at] == '\0' || p[at] == '\n') && at > 0 && p[at - 1] == '\r';
}

void MaskFrom(EchoHold::Packet& p, std::size_t from) { std::fill(p.begin() + static_cast<long>(from), p.end(), '*'); }

}  // namespace

void EchoHold::Hold(const BYTE* data, int count) {
    if (!data || count <= 0) return;
    packets_.emplace_back(data, data + count);
    held_ += static_cast<std::size_t>(count);
}

std::vector<EchoHold::Packet> EchoHold::Resolve(std::span<const BYTE> data) {
    std::vector<Packet> known;
    std::size_t i = 0;
    while (!packets_.empty() && i < data.size()) {
        Packet& p = packets_.front();
        while (echoed_ < p.size() && i < data.size() && Echoes(p, echoed_, data[i])) {
            ++echoed_;
            ++i;
        }
        if (echoed_ == p.size()) {
            held_ -= p.size();
            known.push_back(std::move(p));
            packets_.pop_front();
            echoed_ = 0;
            continue;
        }
        if (i == data.size()) break;
        // The host sent something else: what it has not echoed, it never showed.
        for (Packet& rest : Release()) known.push_back(std::move(rest));
        return known;
    }
    if (held_ > kMostHeld)
        for (Packet& rest : Release()) known.push_back(std::move(rest));
    return known;
}

std::vector<EchoHold::Packet> EchoHold::Release() {
    std::vector<Packet> out;
    bool first = true;
    for (Packet& p : packets_) {
        MaskFrom(p, first ? echoed_ : 0);
        first = false;
        out.push_back(std::move(p));
    }
    packets_.clear();
    echoed_ = 0;
    held_ = 0;
    return out;
}

}  // namespace connapi
