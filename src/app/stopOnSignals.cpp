#include "app/stopOnSignals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>

#include "link/StopSignal.h"

namespace {
// Read by the handler and the signal thread; written once before either can run.
std::atomic<bool>* quitFlag = nullptr;
const StopSignal* stopRequest = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler stores to quit");

void onStopSignal(int) {
    quitFlag->store(true);
    stopRequest->request();
}
}  // namespace

StopOnSignals::StopOnSignals(std::atomic<bool>* quit, const StopSignal* stop) {
    quitFlag = quit;
    stopRequest = stop;
    // The stop signals are taken synchronously, with sigwait: blocked here, they stay blocked in
    // every thread started from now on. A handler may run long after its signal arrived under a
    // runtime that defers handlers, ThreadSanitizer's among them, and a thread already asleep in
    // poll then never sees the stop.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // The terminal the viewer runs in was closed: as good a reason to stop as any.
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    waiter_ = std::thread([this, stops] {
        int number = 0;
        while (sigwait(&stops, &number) == 0 && !ending_.load()) {
            onStopSignal(number);
        }
    });

    // A thread that a library started before this still takes them through the handler.
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

StopOnSignals::~StopOnSignals() {
    // The signal only wakes the waiting thread, which has it blocked like every other one.
    ending_.store(true);
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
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
