#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mqtt/authFile.h"
#include "mqtt/brokerUrl.h"
#include "os/StopSignal.h"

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

// The broker's client library, set up for one broker, and the network thread that runs it: it
// connects, reconnects with a back-off and keeps the connection alive. What happens on the
// connection is told through the callbacks, on that thread; they must only hand the news over.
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

    // Starts connecting and the network thread. The reason when it could not even begin.
    std::string connect();
    // Hands a message to the network thread; false when the client has no connection for it
    // (QoS 0) or cannot take it.
    bool publish(const MqttMessage& message, int& messageId);
    // Ends the connection cleanly, so that the broker does not publish the will, and stops the
    // network thread even if it is inside a connection attempt.
    void disconnect();

private:
    static void onConnect(mosquitto*, void* self, int code);
    static void onDisconnect(mosquitto*, void* self, int code);
    static void onPublish(mosquitto*, void* self, int messageId);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    std::string reasonFor(int code);
    static void* runNetwork(void* self);
    void networkLoop();
    // The pause before the next attempt after an error that ends the library's own loop; false
    // when a stop came first.
    bool pauseBeforeRetry();

    Setup setup_;
    Callbacks callbacks_;
    mosquitto* handle_ = nullptr;
    // The network thread; a raw thread, since a stop may have to cancel it in a connection
    // attempt, as the library's own thread would be. Set by connect and ended by disconnect,
    // both on the thread that connects.
    pthread_t network_{};
    bool threadStarted_ = false;
    // Requested once a stop has begun: ends the pause between attempts. Requested by
    // disconnect, waited on by the network thread.
    StopSignal stopping_;
    // The library's last error line (such as OpenSSL's), which says more than its error code.
    // Written by the network thread's log callback, read when a failure is told; under logMutex_.
    std::mutex logMutex_;
    std::string lastError_;
};
