#pragma once

#include <signal.h>

#include <thread>
#include <utility>

// Starts a thread that takes no signal, whichever threads were started before the stop signals
// were taken: a stop signal must reach the one wait that reads it, never a thread that writes
// a file or a pipe.
template <typename Function, typename... Arguments>
std::thread threadWithoutSignals(Function&& function, Arguments&&... arguments) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread started(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}
