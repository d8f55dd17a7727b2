#include "mqtt/MqttClient.h"

#include <mosquitto.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {
// Seconds without a word from the broker before the connection is taken for lost: the
// keep-alive, which also ends a wait for a broker that accepted the connection and never
// answered.
constexpr int keepAliveSeconds = 10;
// The back-off between connection attempts: 1 s, doubling up to 8 s.
constexpr unsigned firstRetrySeconds = 1;
constexpr unsigned lastRetrySeconds = 8;
// How long a stop lets the network thread end by itself (it ends once it has sent the broker its
// goodbye) before it is cancelled where it waits.
constexpr long stopGraceMilliseconds = 500;

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A broker that went away makes the next write fail with SIGPIPE, which would end the viewer:
// blocked in the threads that write to it, the write fails with EPIPE instead.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~SigpipeBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t saved_;
};
}  // namespace

MqttClient::MqttClient(const Setup& setup, Callbacks callbacks)
    : setup_(setup), callbacks_(std::move(callbacks)) {
    initialiseLibrary();
}

MqttClient::~MqttClient() {
    disconnect();
    if (handle_ != nullptr) mosquitto_destroy(handle_);
}

std::string MqttClient::connect() {
    // No client id: the library makes one up, so that two viewers never take each other's place.
    handle_ = mosquitto_new(nullptr, true, this);
    if (handle_ == nullptr) return std::strerror(errno);
    mosquitto_connect_callback_set(handle_, onConnect);
    mosquitto_disconnect_callback_set(handle_, onDisconnect);
    mosquitto_publish_callback_set(handle_, onPublish);
    mosquitto_log_callback_set(handle_, onLog);
    mosquitto_reconnect_delay_set(handle_, firstRetrySeconds, lastRetrySeconds, true);
    const MqttMessage& will = setup_.will;
    int code = mosquitto_will_set(handle_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                                  will.payload.data(), will.qos, will.retain);
    if (code == MOSQ_ERR_SUCCESS && setup_.credentials) {
        code = mosquitto_username_pw_set(handle_, setup_.credentials->user.c_str(),
                                         setup_.credentials->password.c_str());
    }
    if (code == MOSQ_ERR_SUCCESS && setup_.url.tls) {
        const char* caFile = setup_.caFile.empty() ? nullptr : setup_.caFile.c_str();
        code = mosquitto_tls_set(handle_, caFile, caFile == nullptr ? "/etc/ssl/certs" : nullptr, nullptr,
                                 nullptr, nullptr);
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_connect_async(handle_, setup_.url.host.c_str(), setup_.url.port, keepAliveSeconds);
    }
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_threaded_set(handle_, true);
    if (code == MOSQ_ERR_SUCCESS) {
        if (!stopping_.failure().empty()) return stopping_.failure();
        SigpipeBlocked inTheNetworkThread;  // which takes the mask it starts with
        const int started = pthread_create(&network_, nullptr, runNetwork, this);
        if (started != 0) return std::strerror(started);
        threadStarted_ = true;
    }
    return code == MOSQ_ERR_SUCCESS ? std::string() : reasonFor(code);
}

void* MqttClient::runNetwork(void* self) {
    static_cast<MqttClient*>(self)->networkLoop();
    return nullptr;
}

// The library's own loop, again after each error that ends it: those are errors it takes for
// fatal, a failed TLS handshake or a TLS connection cut off among them, and so a broker that
// is restarted or given a new certificate. A bench tool goes on trying until it is stopped.
void MqttClient::networkLoop() {
    // The first attempt, as the library's thread makes it; a failure leaves the loop to retry.
    mosquitto_reconnect(handle_);
    for (;;) {
        const int code = mosquitto_loop_forever(handle_, keepAliveSeconds * 1000, 1);
        if (code == MOSQ_ERR_SUCCESS) return;  // disconnected on purpose
        callbacks_.disconnected(reasonFor(code));
        if (!pauseBeforeRetry()) return;
        mosquitto_reconnect(handle_);
    }
}

bool MqttClient::pauseBeforeRetry() {
    return pauseUnlessStopped(static_cast<long>(lastRetrySeconds) * 1000000000L, &stopping_);
}

bool MqttClient::publish(const MqttMessage& message, int& messageId) {
    SigpipeBlocked here;
    const void* payload =
        message.bytes ? static_cast<const void*>(message.bytes->data()) : message.payload.data();
    std::size_t size = message.bytes ? message.bytes->size() : message.payload.size();
    return mosquitto_publish(handle_, &messageId, message.topic.c_str(), static_cast<int>(size), payload,
                             message.qos, message.retain) == MOSQ_ERR_SUCCESS;
}

void MqttClient::disconnect() {
    if (!threadStarted_) return;
    threadStarted_ = false;
    stopping_.request();
    mosquitto_disconnect(handle_);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += stopGraceMilliseconds * 1000000;
    deadline.tv_sec += deadline.tv_nsec / 1000000000;
    deadline.tv_nsec %= 1000000000;
    if (pthread_timedjoin_np(network_, nullptr, &deadline) != 0) {
        // Inside a connection attempt that waits for the network, or the library's pause
        // between attempts. The callbacks it might be stopped in only hand news over and hold
        // no lock across a wait.
        pthread_cancel(network_);
        pthread_join(network_, nullptr);
    }
}

std::string MqttClient::reasonFor(int code) {
    if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
    if (code == MOSQ_ERR_TLS) {
        // OpenSSL's own line says what failed: the certificate, the protocol, the key.
        std::lock_guard<std::mutex> lock(logMutex_);
        if (!lastError_.empty()) return lastError_;
    }
    std::string reason = mosquitto_strerror(code);
    // The library's sentences end in a full stop; the viewer's lines go on after the reason.
    if (reason.ends_with('.')) reason.pop_back();
    return reason;
}

void MqttClient::onConnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    if (code == 0) {
        client->callbacks_.connected();
    } else {
        std::string reason = mosquitto_connack_string(code);
        if (reason.ends_with('.')) reason.pop_back();
        client->callbacks_.refused(reason);
    }
}

void MqttClient::onDisconnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    client->callbacks_.disconnected(client->reasonFor(code));
}

void MqttClient::onPublish(mosquitto*, void* self, int messageId) {
    static_cast<MqttClient*>(self)->callbacks_.published(messageId);
}

void MqttClient::onLog(mosquitto*, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0) return;
    auto* client = static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(client->logMutex_);
        client->lastError_ = text;
    }
    client->callbacks_.failed(text);
}
