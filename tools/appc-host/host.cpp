/*
 * Plays the partner's side of APPC conversations from a text script. The script is parsed once
 * into a list of steps that all connections share, while each accepted connection gets its own
 * thread, its own conversation state and its own position in that list. A request first lets due
 * steps run, then is matched against the step that waits for it, which can release queued data,
 * prepared answers or a close. What happened is kept as events and what differed from the script
 * as failures, both guarded by one mutex. Observers are called after that mutex is released.
 * Stopping wakes and joins all threads before it closes their descriptors.
 */
#include "host.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <sys/socket.h>

namespace appchost {

// One script line in parsed form; type decides which of the other fields count. Conversations only
// read it, since they all share the same object.
struct Step {
    enum Type { Allocate, Data, Expect, AskToSend, Answer, Wait, Close, Deallocate, Keep } type = Keep;
    EventKind expect = EventKind::Send;
    bool checkData = false;
    std::vector<std::uint8_t> data;
    // Serve gives three values an effect on delivery: 4 and 6 end the host's turn, and 5 makes the
    // next confirmation deallocate the conversation.
    int what = 0;
    // 0xFFFF means that the script named no raw value.
    int raw = 0xFFFF;
    bool rts = false;
    // How often a data item or an answer is queued.
    int count = 1;
    std::uint32_t op = 0;
    std::int32_t rc = 0;
    std::uint32_t secondary = 0;
    int ms = 0;
    // Tells a scripted reply from the default rc of 0, which would otherwise look the same.
    bool answerAllocate = false;
    std::vector<std::uint8_t> tp, record, mode, user;
    // Kept apart from the vectors because an empty value is a valid demand: "record=" checks that
    // the allocation carries no record at all.
    bool checkTp = false, checkRecord = false, checkMode = false, checkUser = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// Appends to out, two digits a byte, so "C1f2" adds 0xC1 and 0xF2. An odd length fails at once,
// but a bad digit fails after the bytes before it were added. Empty text succeeds and adds
// nothing.
bool Hex(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

bool Number(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "16" and "0x10" are both sixteen, and "010" is eight.
    out = std::strtoll(text.c_str(), &end, 0);
    // Text left over after the digits, as in "12x", makes the whole word invalid.
    return end && *end == 0;
}

// Leaves op alone when the name is unknown.
bool OpOf(const std::string& name, std::uint32_t& op) {
    static const std::pair<const char*, std::uint32_t> kOps[] = {
        {"allocate", appcwire::kAllocate}, {"tp_started", appcwire::kTpStarted}, {"receive", appcwire::kReceive},
        {"send", appcwire::kSend}, {"prepare", appcwire::kPrepare}, {"rts", appcwire::kRequestToSend},
        {"confirmed", appcwire::kConfirmed}, {"deallocate", appcwire::kDeallocate},
        {"tp_ended", appcwire::kTpEnded}};
    for (auto& [n, o] : kOps) {
        if (name == n) {
            op = o;
            return true;
        }
    }
    return false;
}

// Doubles as the test for an expect word in Parse, so kind must stay untouched when nothing
// matches.
bool ExpectOf(const std::string& word, EventKind& kind) {
    static const std::pair<const char*, EventKind> kExpects[] = {
        {"expect-data", EventKind::Send}, {"expect-prepare", EventKind::Prepare},
        {"expect-rts", EventKind::RequestToSend}, {"expect-confirmed", EventKind::Confirmed},
        {"expect-deallocate", EventKind::Deallocate}};
    for (auto& [n, k] : kExpects) {
        if (word == n) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::string HexText(const std::vector<std::uint8_t>& v) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto b : v) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

}  // namespace

// The switch has no default, so a compiler with switch warnings on points out a kind that was
// added without a name.
const char* Name(EventKind kind) {
    switch (kind) {
    case EventKind::Allocate: return "allocate";
    case EventKind::TpStarted: return "tp_started";
    case EventKind::Send: return "send";
    case EventKind::Prepare: return "prepare";
    case EventKind::Confirmed: return "confirmed";
    case EventKind::RequestToSend: return "rts";
    case EventKind::Deallocate: return "deallocate";
    case EventKind::TpEnded: return "tp_ended";
    case EventKind::Delivered: return "delivered";
    case EventKind::Closed: return "closed";
    }
    return "?";
}

// The result of Parse is not needed here: a bad line leaves its text in error_, and Start refuses
// to run while that is set.
Host::Host(const std::string& script) { Parse(script); }

// The threads use this object, so they have to be joined before its members go.
Host::~Host() { Stop(); }

// Reads one line at a time and stops at the first bad one. Lines such as "systems" or "pending"
// set a field for the whole host and go on to the next line; the others become steps in script
// order.
bool Host::Parse(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A comment may follow a step on the same line. The cut line is also the one quoted in an
        // error.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        // Returns false so that a caller can record the error and leave in one statement.
        auto bad = [&] {
            error_ = "line " + std::to_string(number) + ": " + line;
            return false;
        };
        auto step = std::make_shared<Step>();
        const std::string& word = w[0];
        // Key=value options and bare hex bytes after the word.
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::uint8_t> bytes;
        bool hasBytes = false;
        for (std::size_t i = 1; i < w.size(); ++i) {
            auto eq = w[i].find('=');
            // Words without an equals sign are left for bareBytes or for the branch of the word
            // itself.
            if (eq == std::string::npos) continue;
            options.push_back({w[i].substr(0, eq), w[i].substr(eq + 1)});
        }
        // A word may hold several bytes, but each must be whole: "data C1 C2F3 rts=1" gives C1 C2
        // F3 and skips the option.
        auto bareBytes = [&](std::size_t from) {
            for (std::size_t i = from; i < w.size(); ++i) {
                if (w[i].find('=') != std::string::npos) continue;
                if (!Hex(w[i], bytes)) return false;
                hasBytes = true;
            }
            return true;
        };
        if (word == "system" && w.size() == 2) {
            defaultSystem_ = w[1];
            continue;
        }
        if (word == "systems" || word == "partners") {
            // A later line replaces the earlier list instead of adding to it, and the word alone
            // empties it.
            auto& list = word == "systems" ? systems_ : partners_;
            list.assign(w.begin() + 1, w.end());
            continue;
        }
        if (word == "count" && w.size() == 2) {
            long long n;
            if (!Number(w[1], n)) return bad();
            // Zero or more replaces the real list size in the replies; a negative number brings
            // the real size back.
            reportedCount_ = static_cast<long>(n);
            continue;
        }
        if (word == "pending" && w.size() == 2) {
            long long n;
            // WinAPPC callers take ~0u as an answer that never arrives, 0 as an immediate one and
            // other values as a delay in milliseconds.
            if (w[1] == "never") configPendingMs_ = ~0u;
            else if (Number(w[1], n) && n >= 0) configPendingMs_ = static_cast<std::uint32_t>(n);
            else return bad();
            continue;
        }
        if (word == "default-rc" && w.size() == 2) {
            long long n;
            if (!Number(w[1], n)) return bad();
            defaultRc_ = static_cast<std::int32_t>(n);
            continue;
        }
        if (word == "allocate") {
            step->type = Step::Allocate;
            // The value is checked together with the key, so "answer=x" falls through to the error
            // just like an unknown key.
            for (auto& [k, v] : options) {
                long long n;
                if (k == "answer" && Number(v, n)) {
                    step->answerAllocate = true;
                    step->rc = static_cast<std::int32_t>(n);
                } else if (k == "secondary" && Number(v, n)) {
                    step->secondary = static_cast<std::uint32_t>(n);
                } else if (k == "tp" && Hex(v, step->tp)) {
                    step->checkTp = true;
                } else if (k == "record" && Hex(v, step->record)) {
                    step->checkRecord = true;
                } else if (k == "mode" && Hex(v, step->mode) && step->mode.size() <= 8) {
                    step->checkMode = true;
                } else if (k == "user" && Hex(v, step->user) && step->user.size() <= 10) {
                    step->checkUser = true;
                } else {
                    return bad();
                }
            }
        } else if (word == "data" || word == "give") {
            step->type = Step::Data;
            // Set before the options are read, so an explicit what= on a give line still wins. A
            // bare "give" queues an empty item that ends the host's turn.
            if (word == "give") step->what = 6;
            if (!bareBytes(1)) return bad();
            step->data = bytes;
            for (auto& [k, v] : options) {
                long long n;
                if (!Number(v, n)) return bad();
                if (k == "what" && n >= 0 && n <= 6) step->what = static_cast<int>(n);
                else if (k == "raw" && n >= 0 && n <= 0xFFFF) step->raw = static_cast<int>(n);
                else if (k == "rts") step->rts = n != 0;
                else if (k == "count" && n >= 1 && n <= 1000000) step->count = static_cast<int>(n);
                else if (k == "bytes" && n >= 0 && n <= 65535) {
                    // Replaces any bytes written on the line with a repeatable pattern: bytes=3
                    // gives 01 08 0F, and the values wrap at 256.
                    step->data.resize(static_cast<std::size_t>(n));
                    for (std::size_t i = 0; i < step->data.size(); ++i) step->data[i] = static_cast<std::uint8_t>(i * 7 + 1);
                } else return bad();
            }
        } else if (ExpectOf(word, step->expect)) {
            step->type = Step::Expect;
            if (!bareBytes(1) || !options.empty()) return bad();
            // Without bytes the step accepts any data of that kind, so "expect-data" alone matches
            // each non-empty send.
            step->checkData = hasBytes;
            step->data = bytes;
        } else if (word == "ask-to-send" && w.size() == 1) {
            step->type = Step::AskToSend;
        } else if (word == "answer" && w.size() >= 3) {
            // With count the answer holds for several requests: "answer send 5 count=2" gives rc 5
            // to two sends, after which sends get the normal reply again.
            step->type = Step::Answer;
            long long n;
            if (!OpOf(w[1], step->op) || !Number(w[2], n)) return bad();
            step->rc = static_cast<std::int32_t>(n);
            step->count = 1;
            for (auto& [k, v] : options) {
                long long m;
                if (!Number(v, m)) return bad();
                if (k == "secondary") step->secondary = static_cast<std::uint32_t>(m);
                else if (k == "count" && m >= 1) step->count = static_cast<int>(m);
                else return bad();
            }
        } else if (word == "wait" && w.size() == 2) {
            step->type = Step::Wait;
            long long n;
            if (!Number(w[1], n) || n < 0) return bad();
            step->ms = static_cast<int>(n);
        } else if (word == "close" && w.size() == 1) {
            step->type = Step::Close;
        } else if (word == "deallocate" && w.size() == 1) {
            step->type = Step::Deallocate;
        } else if (word == "keep" && w.size() == 1) {
            step->type = Step::Keep;
        } else {
            return bad();
        }
        // Settings have already gone on to the next line, so only steps that a conversation plays
        // get here.
        steps_.push_back(step);
    }
    return true;
}

// Refuses a script with an error and a host that is already listening.
bool Host::Start(const std::string& socketPath) {
    if (!error_.empty() || listenFd_ >= 0) return false;
    listenFd_ = appcwire::Listen(socketPath);
    if (listenFd_ < 0) return false;
    path_ = socketPath;
    // Cleared so that the host can be started again after a Stop.
    stop_ = false;
    acceptor_ = std::thread([this] {
        for (;;) {
            {
                std::lock_guard lk(mu_);
                if (stop_) return;
            }
            // Waits at most 50 ms at a time, so the thread comes back to look at stop_ even when
            // nobody connects.
            if (!appcwire::Readable(listenFd_, 50)) continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lk(mu_);
            // Stop may have run since the check at the top of the loop and has then gone through
            // fds_ already. A connection added now would not be shut down, and joining its thread
            // could hang.
            if (stop_) {
                appcwire::Close(fd);
                return;
            }
            fds_.push_back(fd);
            servers_.emplace_back([this, fd] { Serve(fd); });
        }
    });
    return true;
}

// The order matters: shutdown wakes threads that are blocked reading, the acceptor is joined so
// that servers_ stops growing, then the servers are joined, and only then are descriptors closed.
// A second call returns early because listenFd_ is -1.
void Host::Stop() {
    {
        std::lock_guard lk(mu_);
        if (listenFd_ < 0) return;
        stop_ = true;
        for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    }
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : servers_) {
        if (t.joinable()) t.join();
    }
    servers_.clear();
    // Serve only shuts its connection down. Closing it here, after the joins, keeps the number
    // from being reused while a thread or fds_ still refers to it.
    for (int fd : fds_) appcwire::Close(fd);
    fds_.clear();
    appcwire::Close(listenFd_);
    listenFd_ = -1;
    unlink(path_.c_str());
}

std::vector<Event> Host::Events() const {
    std::lock_guard lk(mu_);
    return events_;
}

// The condition is tested before the first wait, so one that already holds returns at once. It
// runs with mu_ held and should use the vector it is given instead of calling Events. False means
// that the time ran out.
bool Host::WaitFor(const std::function<bool(const std::vector<Event>&)>& done, int ms) const {
    std::unique_lock lk(mu_);
    return changed_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return done(events_); });
}

std::vector<std::string> Host::Failures() const {
    std::lock_guard lk(mu_);
    return failures_;
}

void Host::SetObserver(std::function<void(const Event&)> observer) {
    std::lock_guard lk(mu_);
    observer_ = std::move(observer);
}

// Counts receive requests as they arrive, including those answered with "nothing yet" or a
// scripted code.
int Host::Receives() const {
    std::lock_guard lk(mu_);
    return receives_;
}

// Needs mu_ held by the caller. With an observer set, the event is also put in notify, which the
// caller hands out after it has released the lock.
void Host::Record(Event e, std::vector<Event>& notify) {
    e.at = Clock::now();
    events_.push_back(e);
    if (observer_) notify.push_back(std::move(e));
    changed_.notify_all();
}

// Plays the steps that need no request and stops at an Allocate or Expect, at a wait that is not
// over, or at the end of the script. Callers hold mu_.
void Host::Advance(Conversation& c) {
    while (c.step < steps_.size()) {
        const Step& s = *steps_[c.step];
        switch (s.type) {
        case Step::Allocate:
        case Step::Expect: return;
        case Step::Data:
            for (int i = 0; i < s.count; ++i) c.queue.push_back(Item{s.data, s.what, s.raw, s.rts});
            break;
        case Step::AskToSend: c.askToSend = true; break;
        case Step::Answer:
            for (int i = 0; i < s.count; ++i) c.answers[s.op].push_back({s.rc, s.secondary});
            break;
        case Step::Wait:
            // The time starts when the conversation reaches the step. No timer runs: the deadline
            // is looked at only when a request calls Advance again, so after "wait 100" the first
            // request past 100 ms moves the script on.
            if (!c.waiting) {
                c.waiting = true;
                c.waitUntil = Clock::now() + std::chrono::milliseconds(s.ms);
            }
            if (Clock::now() < c.waitUntil) return;
            c.waiting = false;
            break;
        // Only a flag here; Serve acts on it once the current request has been handled.
        case Step::Close: c.close = true; break;
        case Step::Deallocate: c.deallocated = true; break;
        case Step::Keep: c.keep = true; break;
        }
        ++c.step;
    }
}

// Matches one event against the step the script waits for. An event that does not fit leaves the
// position alone and is not a failure. Callers hold mu_, and reply may be null for anything but an
// allocation.
void Host::Consume(Conversation& c, const Event& e, appcwire::ReplyHeader* reply) {
    Advance(c);
    const bool expected = c.step < steps_.size() && steps_[c.step]->type == Step::Expect &&
                          steps_[c.step]->expect == EventKind::RequestToSend;
    // A request to send that the script does not wait for gets the turn,
    // unless the script keeps it.
    if (e.kind == EventKind::RequestToSend && !expected && !c.keep) c.queue.push_back(Item{{}, 6, 0xFFFF, false});
    if (c.step >= steps_.size()) return;
    const Step& s = *steps_[c.step];
    const std::string where = "conversation " + std::to_string(c.id) + ": ";
    if (s.type == Step::Allocate && e.kind == EventKind::Allocate) {
        if (s.answerAllocate && reply) {
            reply->rc = s.rc;
            reply->secondary = s.secondary;
        }
        // Compares only as many bytes as the script gives, so "tp=C1C2" accepts a name that merely
        // starts with those two. The record below must match in full.
        if (s.checkTp && !std::equal(s.tp.begin(), s.tp.end(), e.allocation.tp))
            failures_.push_back(where + "allocation TP differs");
        if (s.checkMode && !std::equal(s.mode.begin(), s.mode.end(), e.allocation.mode))
            failures_.push_back(where + "allocation mode differs");
        if (s.checkUser && !std::equal(s.user.begin(), s.user.end(), e.allocation.user))
            failures_.push_back(where + "allocation user differs");
        if (s.checkRecord && s.record != e.data)
            failures_.push_back(where + "start-up record " + HexText(e.data) + " is not " + HexText(s.record));
    } else if (s.type == Step::Expect && s.expect == e.kind) {
        if (s.checkData && s.data != e.data)
            failures_.push_back(where + "data " + HexText(e.data) + " is not " + HexText(s.data));
    } else {
        return;
    }
    // A mismatch is noted but still uses up the step, so one wrong byte does not hold up the rest
    // of the script.
    ++c.step;
    // Runs what follows at once, so data scripted after "expect-prepare" is queued before the next
    // receive asks for it.
    Advance(c);
}

// Hands out the scripted answers for one operation in order, each once. With none left it returns
// false and does not touch reply.
bool Host::TakeAnswer(Conversation& c, std::uint32_t op, appcwire::ReplyHeader& reply) {
    auto it = c.answers.find(op);
    if (it == c.answers.end() || it->second.empty()) return false;
    reply.rc = it->second.front().first;
    reply.secondary = it->second.front().second;
    it->second.erase(it->second.begin());
    return true;
}

void Host::Serve(int fd) {
    Conversation c;
    {
        std::lock_guard lk(mu_);
        c.id = ++conversations_;
    }
    appcwire::RequestHeader h;
    std::vector<std::uint8_t> in;
    // Ends when no further request can be read, as happens after Stop has shut the connection
    // down.
    while (appcwire::ReadRequest(fd, h, in)) {
        appcwire::ReplyHeader reply;
        std::vector<std::uint8_t> out;
        std::vector<Event> notify;
        bool closeNow = false;
        {
            std::lock_guard lk(mu_);
            // Lets a wait that has run out take effect before this request is judged.
            Advance(c);
            Event e{};
            e.conversation = c.id;
            // Each name goes out with a zero after it: "A1" and "B2" make 6 bytes with rc 2,
            // unless the script reports another count.
            auto names = [&](const std::vector<std::string>& list) {
                for (auto& n : list) {
                    out.insert(out.end(), n.begin(), n.end());
                    out.push_back(0);
                }
                reply.rc = static_cast<std::int32_t>(reportedCount_ >= 0 ? reportedCount_ : static_cast<long>(list.size()));
            };
            switch (h.op) {
            case appcwire::kHello: break;
            case appcwire::kDefaultSystem:
                reply.rc = defaultRc_;
                out.assign(defaultSystem_.begin(), defaultSystem_.end());
                break;
            case appcwire::kQuerySystems: names(systems_); break;
            case appcwire::kConfig:
                names(partners_);
                reply.secondary = configPendingMs_;
                break;
            case appcwire::kTpStarted:
                e.kind = EventKind::TpStarted;
                // A shorter request leaves the allocation zeroed.
                if (in.size() >= sizeof e.allocation) std::memcpy(&e.allocation, in.data(), sizeof e.allocation);
                Record(e, notify);
                TakeAnswer(c, h.op, reply);
                break;
            case appcwire::kAllocate: {
                if (in.size() < sizeof(appcwire::AllocateRequest)) {
                    reply.rc = 1;
                    break;
                }
                std::memcpy(&e.allocation, in.data(), sizeof e.allocation);
                // Remembered because router and WinAPPC programs get different codes for "nothing
                // yet" and "deallocated".
                c.kind = e.allocation.kind;
                e.kind = EventKind::Allocate;
                e.data.assign(in.begin() + sizeof e.allocation, in.end());
                Consume(c, e, &reply);
                // Comes after Consume, so an answer line directly below the allocate step already
                // applies here and overrides that step's own answer=.
                TakeAnswer(c, h.op, reply);
                Record(e, notify);
                break;
            }
            case appcwire::kSend:
                // The wish to send is reported only while the program has the turn, and only when
                // no scripted answer replaces the normal reply.
                if (!TakeAnswer(c, h.op, reply)) reply.rts = c.askToSend && !c.hostTurn;
                if (!in.empty()) {
                    e.kind = EventKind::Send;
                    e.data = in;
                    Consume(c, e, nullptr);
                    Record(e, notify);
                }
                break;
            case appcwire::kReceive: {
                ++receives_;
                // A scripted answer goes first and leaves the queue as it is, so the data waits
                // for a later receive.
                if (TakeAnswer(c, h.op, reply)) break;
                if (c.deallocated) {
                    reply.rc = c.kind == appcwire::kRouter ? kRouterDeallocated : kWinAppcDeallocated;
                    break;
                }
                // Without the turn the host holds queued data back; a successful prepare releases
                // it.
                if (!c.hostTurn || c.next >= c.queue.size()) {
                    reply.rc = c.kind == appcwire::kRouter ? kRouterNothing : kWinAppcNothing;
                    break;
                }
                Item item = std::move(c.queue[c.next++]);
                // Delivered items are skipped by index and dropped together once the last one is
                // out.
                if (c.next == c.queue.size()) {
                    c.queue.clear();
                    c.next = 0;
                }
                reply.what = static_cast<std::uint16_t>(item.what);
                reply.raw = static_cast<std::uint16_t>(item.raw);
                reply.rts = item.rts;
                out = std::move(item.data);
                // Later receives find nothing until the program gives the turn back with a
                // prepare.
                if (item.what == 4 || item.what == 6) c.hostTurn = false;
                if (item.what == 5) c.deallocAfterConfirm = true;
                e.kind = EventKind::Delivered;
                e.delivered = out.size();
                Record(e, notify);
                break;
            }
            case appcwire::kPrepare:
                TakeAnswer(c, h.op, reply);
                // A prepare that the script refuses leaves the turn with the program.
                if (reply.rc == 0) {
                    c.hostTurn = true;
                    c.askToSend = false;
                }
                e.kind = EventKind::Prepare;
                Consume(c, e, nullptr);
                Record(e, notify);
                break;
            case appcwire::kConfirmed:
                // Completes an item with what 5: the confirmation itself is answered normally, and
                // receives after it report the deallocation.
                if (c.deallocAfterConfirm) c.deallocated = true;
                e.kind = EventKind::Confirmed;
                Consume(c, e, nullptr);
                Record(e, notify);
                break;
            case appcwire::kRequestToSend:
                TakeAnswer(c, h.op, reply);
                e.kind = EventKind::RequestToSend;
                Consume(c, e, nullptr);
                Record(e, notify);
                break;
            case appcwire::kDeallocate:
            case appcwire::kTpEnded:
                TakeAnswer(c, h.op, reply);
                e.kind = h.op == appcwire::kDeallocate ? EventKind::Deallocate : EventKind::TpEnded;
                Consume(c, e, nullptr);
                Record(e, notify);
                break;
            default: reply.rc = 1; break;
            }
            // Picks up steps that became due while the request was handled, among them a close
            // that should follow it.
            Advance(c);
            closeNow = c.close;
            reply.length = static_cast<std::uint32_t>(out.size());
        }
        // Copied under the lock and called without it, so an observer can call Events or even
        // SetObserver. It runs before the reply goes out, so it sees the event before the program
        // sees the answer.
        std::function<void(const Event&)> observer;
        {
            std::lock_guard lk(mu_);
            observer = observer_;
        }
        if (observer) {
            for (auto& n : notify) observer(n);
        }
        // A scripted close drops the connection without answering the request that triggered it.
        if (closeNow || !appcwire::SendReply(fd, reply, out.data())) break;
    }
    // Recorded however the loop ended, so a waiting test sees the closed event for a scripted
    // close as well as for a program that went away.
    std::vector<Event> notify;
    std::function<void(const Event&)> observer;
    {
        std::lock_guard lk(mu_);
        Event e{};
        e.kind = EventKind::Closed;
        e.conversation = c.id;
        Record(e, notify);
        observer = observer_;
    }
    if (observer) {
        for (auto& n : notify) observer(n);
    }
    // Tells the other side that the connection is over but keeps the descriptor open, since fds_
    // still lists it and Stop closes it.
    shutdown(fd, SHUT_RDWR);
}

}  // namespace appchost
