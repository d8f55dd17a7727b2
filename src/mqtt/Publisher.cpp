/*
 * Passes each received distance, the link's state and a limited rate of camera frames on to an
 * MQTT broker without holding up the thread that receives them. That thread only puts messages
 * into the outbox; a publishing thread takes them out and hands them to the client, whose
 * callbacks merely record confirmations and news. All of this meets in state guarded by mutex_,
 * which is released around printing, publishing and joining. start waits for the broker's first
 * answer before the publishing thread begins, and end stops that thread before it disconnects the
 * client.
 */
#include "mqtt/Publisher.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "version.h"

namespace {
// Makes answered_ readable, which ends the wait in start. The result can be ignored: firstAnswer_
// is set once only, so the counter is written once and cannot be full.
void tell(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(eventFd, &one, sizeof one);
}

std::string messages(long count) { return std::to_string(count) + (count == 1 ? " message" : " messages"); }
}  // namespace

Publisher::Publisher(const PublisherSettings& settings)
    : settings_(settings),
      address_(brokerAddress(settings.url)),
      outbox_(settings.qos == 0 ? maxInFlight : keptMessages),
      answered_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      client_({settings.url, settings.credentials, settings.caFile, stateMessage("offline")},
              {[this] { heard(News::connected, {}); },
               [this](const std::string& reason) { heard(News::refused, reason); },
               [this](const std::string& reason) { heard(News::disconnected, reason); },
               [this](int messageId) { confirmed(messageId); },
               [this](const std::string& text) { failed(text); }}) {
    // At 4 frames per second the interval is 250 ms. Without a positive rate it stays as it was,
    // and frameReceived sends no frames while it is zero.
    if (settings.framesPerSecond > 0)
        frameInterval_ = std::chrono::nanoseconds(std::chrono::seconds(1)) / settings.framesPerSecond;
}

Publisher::~Publisher() { end(); }

// Retained, so a later subscriber gets the last state at once. The constructor calls this to build
// the client's will, so settings_ must be initialised before client_.
MqttMessage Publisher::stateMessage(const char* state) const {
    return {settings_.url.prefix + "/state",
            std::string("{\"state\":\"") + state + "\",\"version\":\"" + projectVersion + "\"}", 1, true};
}

std::string Publisher::start(LinkState state, const StopSignal& stop) {
    if (!answered_)
        return "Failed to connect to MQTT broker " + address_ + ": eventfd: " + std::strerror(errno);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        linkState_ = state;
        outbox_.putState(stateMessage(linkStateName(state)));
    }
    // The publishing thread starts once the first answer is in: a refusal at start-up ends the
    // run with its own line, not the one of a loss.
    std::string problem = client_.connect();
    if (problem.empty()) {
        const InputWait waited =
            waitUntil(answered_.get(), &stop, std::chrono::steady_clock::now() + startWait);
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty answer means connected, and a text is the reason for a failure; no answer at
        // all leaves the problem empty too, so the run goes on. It then counts as a gap, so that
        // losses until the first connection are reported.
        const bool answered = firstAnswer_.has_value();
        problem = answered ? *firstAnswer_ : std::string();
        if (!answered) inGap_ = true;
        lock.unlock();
        if (!answered && waited != InputWait::stopped) {
            std::cerr << "MQTT broker " << address_ << " has not answered in " << startWait.count()
                      << " s; the viewer goes on, and publishes once it answers" << std::endl;
        }
    }
    if (problem.empty()) {
        thread_ = std::thread(&Publisher::run, this);
        return {};
    }
    {
        // With ended_ set, the destructor's call of end does nothing, and with stopping_ set, late
        // callbacks are ignored. The lock must be gone before disconnect, which joins the network
        // thread while its callbacks may want mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        stopping_ = true;
    }
    client_.disconnect();
    return "Failed to connect to MQTT broker " + address_ + ": " + problem;
}

void Publisher::linkStateChanged(LinkState state) {
    std::lock_guard<std::mutex> lock(mutex_);
    linkState_ = state;
    outbox_.putState(stateMessage(linkStateName(state)));
    wake_.notify_one();
}

void Publisher::frameReceived(const FedFrame& frame) {
    offer({settings_.url.prefix + "/distance", recordJson(frame.record), settings_.qos, false});
    if (frameInterval_.count() == 0) return;
    auto now = std::chrono::steady_clock::now();
    // nextFrame_ is used without the lock, so calls must come from one thread. The rate is a
    // ceiling: at 10 per second with frames every 33 ms, the one at 99 ms is skipped and the one
    // at 132 ms goes out.
    if (now < nextFrame_) return;
    nextFrame_ = now + frameInterval_;
    // Frames are too big to keep for a broker that is away: they go with QoS 0 whatever the
    // distances use.
    offer({settings_.url.prefix + "/frame", {}, 0, false, frame.jpeg});
}

// On the receiving thread: the message is only put into the outbox.
void Publisher::offer(MqttMessage message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!up_ && message.qos == 0) {
        lose(1);
        return;
    }
    lose(outbox_.put(std::move(message)));
    wake_.notify_one();
}

// Called with mutex_ held. The tally covers the whole run, gapLost_ only the current gap.
void Publisher::lose(long count) {
    tally_.notDelivered += count;
    if (inGap_) gapLost_ += count;
}

bool Publisher::canSend() const { return up_ && !outbox_.empty() && inFlight_.size() < maxInFlight; }

// The publishing thread: hands the outbox to the library while the broker is there, and tells
// the connection's news.
void Publisher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !news_.empty() || canSend(); });
        if (stopping_) return;
        std::vector<std::string> lines;
        while (!news_.empty()) {
            take(news_.front().first, news_.front().second, lines);
            news_.pop_front();
        }
        if (!lines.empty()) {
            lock.unlock();
            for (const std::string& line : lines) std::cerr << line << std::endl;
            lock.lock();
            // News or a stop may have come while the lock was released for printing, so the wait's
            // condition is looked at afresh.
            continue;
        }
        std::optional<MqttMessage> message = outbox_.take();
        if (!message) continue;
        lock.unlock();
        int messageId = 0;
        bool taken = client_.publish(*message, messageId);
        lock.lock();
        handedOver(taken, messageId, message->qos);
    }
}

// Runs with mutex_ held, so it only collects the lines; run prints them after unlocking.
void Publisher::take(News news, const std::string& reason, std::vector<std::string>& lines) {
    if (news == News::connected) {
        up_ = true;
        if (inGap_) {
            lines.push_back("Publishing to MQTT broker " + address_ + " again: " + messages(gapLost_) +
                            " not delivered meanwhile");
            inGap_ = false;
            gapLost_ = 0;
        }
        // The broker may have published the will meanwhile, or forgotten everything.
        outbox_.putState(stateMessage(linkStateName(linkState_)));
        return;
    }
    up_ = false;
    long lost = 0;
    for (auto entry = inFlight_.begin(); entry != inFlight_.end();) {
        // The library sends QoS 1 messages again after a reconnect; QoS 0 ones are gone.
        if (entry->second == 0) {
            entry = inFlight_.erase(entry);
            ++lost;
        } else {
            ++entry;
        }
    }
    if (settings_.qos == 0) lost += outbox_.clear();
    if (!inGap_) {
        lines.push_back("Lost MQTT broker " + address_ + " (" + reason + "); reconnecting, and meanwhile " +
                        (settings_.qos == 0
                             ? std::string("messages are dropped")
                             : "up to " + std::to_string(keptMessages) + " messages are kept"));
        // Set before lose, so that what the loss itself cost counts for the gap: 3 messages in
        // flight and 5 waiting at QoS 0 are reported as 8 on reconnecting.
        inGap_ = true;
    }
    lose(lost);
}

void Publisher::handedOver(bool taken, int messageId, int qos) {
    if (!taken) {
        lose(1);
    } else if (confirmedEarly_.erase(messageId) > 0) {
        ++tally_.published;
    } else {
        inFlight_[messageId] = qos;
    }
}

void Publisher::confirmed(int messageId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inFlight_.erase(messageId) > 0) {
        ++tally_.published;
    } else {
        confirmedEarly_.insert(messageId);
    }
    // Frees a place in flight for run, or lets end finish its wait.
    wake_.notify_all();
}

void Publisher::heard(News news, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    if (!firstAnswer_) {
        firstAnswer_ = news == News::connected ? std::string() : reason;
        tell(answered_.get());
    }
    // The first answer is queued as well: up_ is set only when take handles the connected news.
    news_.emplace_back(news, reason);
    wake_.notify_all();
}

// Before the broker's first answer a logged error is the answer: a handshake that failed.
// Later ones are the disconnection's news, or come with it.
void Publisher::failed(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || firstAnswer_) return;
    firstAnswer_ = text;
    tell(answered_.get());
    wake_.notify_all();
}

void Publisher::end() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return;
        ended_ = true;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the lock, which run needs in order to see stopping_ and return. From here on
    // nothing else publishes.
    if (thread_.joinable()) thread_.join();
    std::unique_lock<std::mutex> lock(mutex_);
    if (up_) {
        // A clean end: the broker drops the will, so the viewer says "offline" itself, and
        // gives the messages still in flight a moment to be confirmed.
        lock.unlock();
        int messageId = 0;
        bool taken = client_.publish(stateMessage("offline"), messageId);
        lock.lock();
        handedOver(taken, messageId, 1);
        wake_.wait_for(lock, std::chrono::seconds(1), [&] { return inFlight_.empty(); });
    }
    lock.unlock();
    client_.disconnect();
    lock.lock();
    // The network thread has been joined, so no more confirmations can come: what is still in
    // flight counts as lost, together with what never left the outbox, a waiting state aside.
    lose(outbox_.clear() + static_cast<long>(inFlight_.size()));
    inFlight_.clear();
    if (inGap_) {
        long lost = gapLost_;
        lock.unlock();
        std::cerr << "MQTT broker " << address_ << " still away at the end: " << messages(lost)
                  << " not delivered meanwhile" << std::endl;
    }
}

PublishTally Publisher::tally() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tally_;
}
