#include "app/stopOnSignals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>

#include "link/StopSignal.h"

namespace {
// Read by the handler, which may run on any thread at any time; written once before the
// handlers are installed.
std::atomic<bool>* quitFlag = nullptr;
const StopSignal* stopRequest = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler stores to quit");

void onStopSignal(int) {
    quitFlag->store(true);
    stopRequest->request();
}
}  // namespace

void stopOnSignals(std::atomic<bool>* quit, const StopSignal* stop) {
    quitFlag = quit;
    stopRequest = stop;
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

namespace {
void onInterrupt(int) {}
}  // namespace

void interruptUntilEnded(std::thread& thread, const std::atomic<bool>& ended) {
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    while (!ended.load()) {
        pthread_kill(thread.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    thread.join();
}

void waitForStop(const StopSignal& stop) {
    pollfd waiter{stop.fd(), POLLIN, 0};
    while (::poll(&waiter, 1, -1) != 1 && errno == EINTR) {
    }
}
