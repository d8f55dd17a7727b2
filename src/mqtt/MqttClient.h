#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/authFile.h"
#include "mqtt/brokerUrl.h"
#include "os/StopSignal.h"
#include "os/UniqueFd.h"

struct mosquitto;

// One message for the broker.
struct MqttMessage {
    std::string topic;
    std::string payload;  // text
    int qos = 0;
    bool retain = false;
    // A frame's JPEG bytes, shared with the other readers of the frame, in place of the text.
    std::shared_ptr<const std::vector<unsigned char>> bytes = nullptr;
};

// The broker's client library, set up for one broker, and the network thread that drives it: it
// connects, reconnects with a back-off and keeps the connection alive. The thread is the
// viewer's own, not the library's: each of its waits also watches for the end, so the end never
// has to interrupt it. What happens on the connection is told through the callbacks, on that
// thread; they must only hand the news over.
class MqttClient {
public:
    struct Setup {
        BrokerUrl url;
        std::optional<BrokerCredentials> credentials;
        std::string caFile;  // mqtts:// only; empty for the system's certificates
        MqttMessage will;    // what the broker publishes for a viewer it loses
    };
    struct Callbacks {
        std::function<void()> connected;
        std::function<void(const std::string& reason)> refused;       // the broker said no
        std::function<void(const std::string& reason)> disconnected;  // lost, or never reached
        std::function<void(int messageId)> published;  // written (QoS 0) or acknowledged (QoS 1)
        // The library logged an error. A failed TLS handshake at the first connection is told
        // only so; later ones come as a disconnection as well.
        std::function<void(const std::string& text)> failed;
    };

    MqttClient(const Setup& setup, Callbacks callbacks);
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Sets the library up and starts the network thread, which makes the first attempt. The
    // reason when it could not even begin.
    std::string connect();
    // Hands a message to the network thread; false when the client has no connection for it
    // (QoS 0) or cannot take it.
    bool publish(const MqttMessage& message, int& messageId);
    // Ends the connection cleanly when the broker had accepted it, so that the broker does not
    // publish the will, and waits for the network thread, which ends at once wherever it is.
    void disconnect();

private:
    // What ended the life of one connection attempt.
    enum class Ended { stopped, failed };

    static void onConnect(mosquitto*, void* self, int code);
    static void onDisconnect(mosquitto*, void* self, int code);
    static void onPublish(mosquitto*, void* self, int messageId);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    std::string reasonFor(int code);
    std::string configure();

    // The network thread: one attempt after another until the stop.
    void networkLoop();
    // One connection, from its attempt to its loss or the stop; `code` is the library's
    // error when it failed.
    Ended attempt(int& code);
    // Reads, writes and keeps the connection alive until it fails or the stop comes.
    Ended serve(int& code);
    // At the stop: the broker's DISCONNECT, written within a short bound.
    void sayGoodbye();

    Setup setup_;
    Callbacks callbacks_;
    mosquitto* handle_ = nullptr;
    // Set by connect and joined by disconnect, both on the thread that connects.
    std::thread network_;
    // Requested once the end has begun: ends every wait of the network thread. Requested by
    // disconnect, polled by the network thread.
    StopSignal stopping_;
    // Written by publish after it queued a message, so that the network thread wakes to send
    // it; read (emptied) by the network thread.
    UniqueFd queued_;
    // Whether the broker accepted the connection of the current attempt, and whether the
    // library has told the attempt's end already. Network thread only: the callbacks that write
    // them run there.
    bool accepted_ = false;
    bool endTold_ = false;
    // The library's last error line (such as OpenSSL's), which says more than its error code.
    // Written by the network thread's log callback, read when a failure is told; under logMutex_.
    std::mutex logMutex_;
    std::string lastError_;
};
