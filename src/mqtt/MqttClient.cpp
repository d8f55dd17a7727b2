#include "mqtt/MqttClient.h"

#include <mosquitto.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {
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
    if (!stopping_.failure().empty()) return stopping_.failure();
    queued_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!queued_) return std::string("eventfd: ") + std::strerror(errno);
    std::string problem = configure();
    if (!problem.empty()) return problem;
    SigpipeBlocked inTheNetworkThread;  // which takes the mask it starts with
    try {
        network_ = std::thread(&MqttClient::networkLoop, this);
    } catch (const std::system_error& error) {
        return error.code().message();
    }
    return {};
}

// The handle with everything but the connection itself, which the network thread makes.
std::string MqttClient::configure() {
    // No client id: the library makes one up, so that two viewers never take each other's place.
    handle_ = mosquitto_new(nullptr, true, this);
    if (handle_ == nullptr) return std::strerror(errno);
    mosquitto_connect_callback_set(handle_, onConnect);
    mosquitto_disconnect_callback_set(handle_, onDisconnect);
    mosquitto_publish_callback_set(handle_, onPublish);
    mosquitto_log_callback_set(handle_, onLog);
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
    // Publishing comes from another thread than the network: the library then guards its
    // queues and leaves every write to the network thread.
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_threaded_set(handle_, true);
    return code == MOSQ_ERR_SUCCESS ? std::string() : reasonFor(code);
}

bool MqttClient::publish(const MqttMessage& message, int& messageId) {
    SigpipeBlocked here;
    const void* payload =
        message.bytes ? static_cast<const void*>(message.bytes->data()) : message.payload.data();
    std::size_t size = message.bytes ? message.bytes->size() : message.payload.size();
    bool taken = mosquitto_publish(handle_, &messageId, message.topic.c_str(), static_cast<int>(size),
                                   payload, message.qos, message.retain) == MOSQ_ERR_SUCCESS;
    if (taken) {
        const std::uint64_t one = 1;
        // Only a counter at its maximum refuses, and then the thread has a wake pending anyway.
        [[maybe_unused]] ssize_t written = ::write(queued_.get(), &one, sizeof one);
    }
    return taken;
}

void MqttClient::disconnect() {
    if (!network_.joinable()) return;
    stopping_.request();
    network_.join();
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
        client->accepted_ = true;
        client->callbacks_.connected();
    } else {
        std::string reason = mosquitto_connack_string(code);
        if (reason.ends_with('.')) reason.pop_back();
        client->callbacks_.refused(reason);
    }
}

void MqttClient::onDisconnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    client->endTold_ = true;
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
