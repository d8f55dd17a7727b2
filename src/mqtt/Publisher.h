#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "link/FrameFeed.h"
#include "link/linkState.h"
#include "mqtt/MqttClient.h"
#include "mqtt/Outbox.h"
#include "os/StopSignal.h"
#include "os/UniqueFd.h"

struct PublisherSettings {
    BrokerUrl url;
    std::optional<BrokerCredentials> credentials;
    std::string caFile;       // mqtts:// only; empty for the system's certificates
    int qos = 0;              // of the distance messages: 0 dropped while the broker is away, 1 kept
    int framesPerSecond = 0;  // the most frames a second sent to PREFIX/frame; 0 for none
};

// What became of the messages of a run.
struct PublishTally {
    long published = 0;     // written to the broker (QoS 0) or acknowledged by it (QoS 1)
    long notDelivered = 0;  // dropped while the broker was away or slow, or lost with the connection
};

// Publishes the run to an MQTT broker: every frame's record to PREFIX/distance, the link's state
// to PREFIX/state (retained, "offline" by the broker's will when the viewer is gone) and, when
// asked, frames to PREFIX/frame. The broker never holds up the head: the receiving thread only
// puts messages into a bounded outbox; a thread of the publisher's own hands them to the
// client library, whose network thread does the network. While the broker is away, messages are
// dropped (QoS 0) or kept up to the outbox's size (QoS 1), and counted; a loss is told when it
// begins and when it ends, on standard error.
class Publisher {
public:
    // The longest start waits for the broker's first answer before the viewer goes on without.
    static constexpr std::chrono::seconds startWait{5};
    // Messages kept while the broker is away with QoS 1: half a minute of frames at 30 fps.
    static constexpr std::size_t keptMessages = 1000;

    explicit Publisher(const PublisherSettings& settings);
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Connects and waits for the broker's answer, or the stop. Empty when it accepted, or gave
    // no answer in startWait (told on standard error: the viewer goes on and publishes once it
    // answers), or the stop came first; otherwise the line that ends the run.
    std::string start(LinkState state, const StopSignal& stop);

    // From the receiving thread; neither waits for the broker.
    void linkStateChanged(LinkState state);
    void frameReceived(const FedFrame& frame);

    // Tells the broker "offline", disconnects and stops the threads; a loss still going on is
    // told with its count. After the receiving thread has ended.
    void end();
    PublishTally tally() const;

private:
    enum class News { connected, refused, disconnected };

    void run();
    void offer(MqttMessage message);
    void take(News news, const std::string& reason, std::vector<std::string>& lines);
    void handedOver(bool taken, int messageId, int qos);
    void confirmed(int messageId);
    void heard(News news, const std::string& reason);
    void failed(const std::string& text);
    void lose(long count);
    bool canSend() const;
    MqttMessage stateMessage(const char* state) const;

    const PublisherSettings settings_;
    const std::string address_;  // the broker's URL without the prefix, for the messages
    std::chrono::steady_clock::duration frameInterval_{};
    // When the next frame may go to PREFIX/frame. Receiving thread only.
    std::chrono::steady_clock::time_point nextFrame_{};

    // Everything below is guarded by mutex_. The receiving thread writes the outbox and the
    // state; the client's callbacks write the news, the connection and the confirmations; the
    // publishing thread takes from the outbox and the news. None of them waits while holding it,
    // and nothing is printed under it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // something to send, news, a confirmation, or the end
    Outbox outbox_;
    LinkState linkState_ = LinkState::waitingForDevice;
    std::deque<std::pair<News, std::string>> news_;
    std::optional<std::string> firstAnswer_;  // empty text: accepted
    // Written once the first answer is in, by whoever sets firstAnswer_; polled by start beside
    // the stop.
    UniqueFd answered_;
    bool up_ = false;  // accepted by the broker and not lost since
    bool stopping_ = false;
    bool ended_ = false;
    // Messages handed to the library and not yet confirmed, by id, with their QoS; and the
    // confirmations that came before publish had given back their message's id.
    std::unordered_map<int, int> inFlight_;
    std::unordered_set<int> confirmedEarly_;
    static constexpr std::size_t maxInFlight = 64;
    PublishTally tally_;
    bool inGap_ = false;  // the broker is away; its loss has been told
    long gapLost_ = 0;    // messages not delivered since the loss was told

    MqttClient client_;
    std::thread thread_;
};
