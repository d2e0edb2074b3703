// The scripted APPC partner: serves the provider stand-ins' conversations
// over a Unix-domain socket and plays one script per conversation (see
// README.md for the script's words). Runs inside a test process or as the
// program appc-host.
#pragma once

#include "wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace appchost {

enum class EventKind { Allocate, TpStarted, Send, Prepare, Confirmed, RequestToSend, Deallocate, TpEnded, Delivered, Closed };

struct Event {
    EventKind kind;
    int conversation = 0;
    std::vector<std::uint8_t> data;  // sent data; the start-up record of an allocation
    appcwire::AllocateRequest allocation{};
    std::size_t delivered = 0;       // Delivered: bytes the client received
    std::chrono::steady_clock::time_point at;
};

const char* Name(EventKind kind);

// Codes the partner answers with when the script names none.
constexpr std::int32_t kRouterNothing = 7;
constexpr std::int32_t kWinAppcNothing = 0x1400;
constexpr std::int32_t kRouterDeallocated = 18;
constexpr std::int32_t kWinAppcDeallocated = 0x0300;

struct Step;

class Host {
public:
    explicit Host(const std::string& script);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Empty when the script was understood; else the first bad line.
    const std::string& Error() const { return error_; }

    bool Start(const std::string& socketPath);
    void Stop();

    std::vector<Event> Events() const;
    // Waits until `done` holds for the events so far; false after `ms`.
    bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done, int ms) const;
    // Checks of the script that did not hold ("expect-data 0102" got 0103 ...).
    std::vector<std::string> Failures() const;
    // Called for each event as it happens, outside the host's lock.
    void SetObserver(std::function<void(const Event&)> observer);
    // How many receives the conversations made (also those with nothing).
    int Receives() const;

private:
    struct Item {
        std::vector<std::uint8_t> data;
        int what = 0;
        int raw = 0xFFFF;
        bool rts = false;
    };
    struct Conversation {
        int id = 0;
        int kind = appcwire::kRouter;
        std::size_t step = 0;
        std::chrono::steady_clock::time_point waitUntil{};
        bool waiting = false;
        bool hostTurn = false;
        bool askToSend = false;
        bool deallocated = false;
        bool deallocAfterConfirm = false;
        bool close = false;
        bool keep = false;  // requests to send are not answered with the turn
        std::vector<Item> queue;
        std::size_t next = 0;
        std::map<std::uint32_t, std::vector<std::pair<std::int32_t, std::uint32_t>>> answers;
    };

    bool Parse(const std::string& script);
    void Serve(int fd);
    void Advance(Conversation& c);
    // The event against the script's current step; the allocation's answer
    // code when the step names one.
    void Consume(Conversation& c, const Event& e, appcwire::ReplyHeader* reply);
    bool TakeAnswer(Conversation& c, std::uint32_t op, appcwire::ReplyHeader& reply);
    void Record(Event e, std::vector<Event>& notify);

    std::string error_;
    std::vector<std::shared_ptr<Step>> steps_;
    std::string defaultSystem_ = "HOSTA";
    std::vector<std::string> systems_;
    std::vector<std::string> partners_;
    long reportedCount_ = -1;
    std::uint32_t configPendingMs_ = 0;
    std::int32_t defaultRc_ = 0;

    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<std::string> failures_;
    std::function<void(const Event&)> observer_;
    int conversations_ = 0;
    int receives_ = 0;

    int listenFd_ = -1;
    bool stop_ = false;
    std::thread acceptor_;
    std::vector<std::thread> servers_;
    std::vector<int> fds_;
    std::string path_;
};

}  // namespace appchost
