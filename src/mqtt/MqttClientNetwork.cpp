// The network thread of MqttClient: the viewer drives the library's reads, writes and
// keep-alive itself, from one poll that also watches the stop. A stop therefore ends the thread
// wherever it is (in a connection attempt, a TLS handshake, a pause between attempts), and the
// thread is joined, never cancelled inside the library or OpenSSL.
#include <mosquitto.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "mqtt/MqttClient.h"

namespace {
// Seconds without a word from the broker before the connection is taken for lost: the
// keep-alive, which also ends an attempt at a broker that took the connection and never
// answered.
constexpr int keepAliveSeconds = 10;
// The back-off between connection attempts: 1 s, doubling up to 8 s, and 1 s again after a
// connection the broker accepted.
constexpr long firstRetryMilliseconds = 1000;
constexpr long lastRetryMilliseconds = 8000;
// The library looks at the keep-alive once a second; its clock counts whole seconds.
constexpr int keepAliveCheckMilliseconds = 1000;
// How long the broker's goodbye may take at the stop before the connection is simply closed.
constexpr auto goodbyeBound = std::chrono::milliseconds(300);

void drain(int fd) {
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0) {}
}
}  // namespace

void MqttClient::networkLoop() {
    long pause = firstRetryMilliseconds;
    for (;;) {
        int code = MOSQ_ERR_SUCCESS;
        if (attempt(code) == Ended::stopped) break;
        if (!endTold_) callbacks_.disconnected(reasonFor(code));
        pause = accepted_ ? firstRetryMilliseconds : pause;
        if (!pauseUnlessStopped(pause * 1000000L, &stopping_)) break;
        pause = std::min(2 * pause, lastRetryMilliseconds);
    }
    sayGoodbye();
}

// One connection: connecting never blocks on the network (the name lookup aside), so the
// attempt itself is served by the same poll as the connection.
MqttClient::Ended MqttClient::attempt(int& code) {
    accepted_ = false;
    endTold_ = false;
    code = mosquitto_connect_async(handle_, setup_.url.host.c_str(), setup_.url.port, keepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) return stopping_.requested() ? Ended::stopped : Ended::failed;
    return serve(code);
}

MqttClient::Ended MqttClient::serve(int& code) {
    for (;;) {
        const int socket = mosquitto_socket(handle_);
        if (socket < 0) {
            code = MOSQ_ERR_CONN_LOST;
            return Ended::failed;
        }
        const short events = static_cast<short>(POLLIN | (mosquitto_want_write(handle_) ? POLLOUT : 0));
        pollfd waits[3] = {{socket, events, 0}, {stopping_.fd(), POLLIN, 0}, {queued_.get(), POLLIN, 0}};
        const int ready = ::poll(waits, 3, keepAliveCheckMilliseconds);
        if (ready < 0 && errno != EINTR) {
            code = MOSQ_ERR_ERRNO;
            return Ended::failed;
        }
        if (stopping_.requested() || (waits[1].revents & POLLIN) != 0) return Ended::stopped;
        if ((waits[2].revents & POLLIN) != 0) drain(queued_.get());
        // A read also carries a TLS handshake on, in whichever direction it waits.
        code = waits[0].revents != 0 ? mosquitto_loop_read(handle_, 1) : MOSQ_ERR_SUCCESS;
        if (code == MOSQ_ERR_SUCCESS && mosquitto_socket(handle_) >= 0 && mosquitto_want_write(handle_))
            code = mosquitto_loop_write(handle_, 1);
        if (code == MOSQ_ERR_SUCCESS && mosquitto_socket(handle_) >= 0) code = mosquitto_loop_misc(handle_);
        if (code != MOSQ_ERR_SUCCESS) return Ended::failed;
    }
}

// A broker that accepted the connection gets its DISCONNECT, so that it drops the will; one
// that never did has no will of this connection to drop, and the connection is just closed.
void MqttClient::sayGoodbye() {
    if (!accepted_ || mosquitto_disconnect(handle_) != MOSQ_ERR_SUCCESS) return;
    const auto deadline = std::chrono::steady_clock::now() + goodbyeBound;
    // The library closes the socket once the DISCONNECT is out.
    while (mosquitto_socket(handle_) >= 0 && mosquitto_want_write(handle_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd wait{mosquitto_socket(handle_), POLLOUT, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
        if (mosquitto_loop_write(handle_, 1) != MOSQ_ERR_SUCCESS) return;
    }
}
