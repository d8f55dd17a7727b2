/*
 * Runs a program through fork and execve and collects its output through pipes. pump is the one
 * place that reads them, appending to out_ and err_; the waitFor functions and wait call it in
 * short steps until their condition or deadline is met. Nothing is read between such calls, so a
 * program that writes a lot can block until the next one. pid_ and status_ together tell whether
 * there is still a process to signal or reap.
 */
#include "Child.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "waiting.h"

namespace {
using Clock = std::chrono::steady_clock;

void makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
}

// Follows the shell's convention: exit code 3 gives 3, death by SIGTERM (15) gives 143.
int exitStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}
}  // namespace

extern char** environ;

namespace {
std::vector<std::string> environmentWith(const Child::Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // Inherited entries named in the changes are dropped whether they are to be set or
        // removed; the loop below adds back those with a value, so no such name appears twice.
        if (changes.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) entries.push_back(name + "=" + *value);
    }
    return entries;
}
}  // namespace

Child::Child(const std::vector<std::string>& args, const std::filesystem::path& cwd, const Environment& env,
             int output) {
    // The argument and environment arrays are built before the fork because allocating memory is
    // not async-signal-safe. envp points into these strings, so the vector must stay unchanged
    // until execve.
    std::vector<std::string> environment = environmentWith(env);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    UniqueFd outWrite, errWrite;
    makePipe(outPipe_, outWrite);
    makePipe(errPipe_, errWrite);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_ = fork();
    // With no read end kept, the waits depend on standard error alone to notice that the output
    // has ended.
    if (pid_ > 0 && output >= 0) {
        outPipe_.reset();
    }
    if (pid_ == -1) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        dup2(output >= 0 ? output : outWrite.get(), STDOUT_FILENO);
        dup2(errWrite.get(), STDERR_FILENO);
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        close(devNull);
        // As from a terminal, the program starts with the three standard streams only, whatever
        // the test runner left open.
        close_range(3, ~0U, 0);
        // 126 marks a failed change of folder, 127 below a failed execve; the test sees either as
        // the exit status.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

Child::~Child() {
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Child::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{outPipe_.get(), POLLIN, 0}, {errPipe_.get(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    std::string* sinks[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // A pipe whose writers are gone and which holds no data reports POLLHUP without POLLIN. It
        // must still be read, since the read of 0 bytes is what closes it below.
        if (fds[i].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) sinks[i]->append(buffer, static_cast<std::size_t>(count));
            if (count == 0) (i == 0 ? outPipe_ : errPipe_).reset();
        }
    }
}

// `stream` has to refer to out_ or err_ themselves, because pump makes them grow during the loop.
// Text captured earlier counts too, so waiting for a second "ready" takes a count of 2, not
// another wait for 1.
bool Child::waitForCount(const std::string& stream, const std::string& text, std::size_t count,
                         std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (countOf(stream, text) < count) {
        if (Clock::now() >= deadline || (!outPipe_ && !errPipe_)) return false;
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

bool Child::waitForOut(const std::string& text, std::chrono::milliseconds timeout) {
    return waitForCount(out_, text, 1, timeout);
}

bool Child::waitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    return waitForCount(err_, text, 1, timeout);
}

bool Child::waitForOutCount(const std::string& text, std::size_t count, std::chrono::milliseconds timeout) {
    return waitForCount(out_, text, count, timeout);
}

bool Child::waitForErrCount(const std::string& text, std::size_t count, std::chrono::milliseconds timeout) {
    return waitForCount(err_, text, count, timeout);
}

int Child::wait(std::chrono::milliseconds timeout) {
    if (status_ != -1) return status_;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int raw = 0;
        pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = exitStatus(raw);
            break;
        }
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = -1;
            pid_ = -1;
            break;
        }
        // Reading while waiting keeps the program from blocking on a full pipe and so never
        // reaching its end.
        pump(std::chrono::milliseconds(10));
    }
    // Take what is left in the pipes.
    while (outPipe_ || errPipe_) {
        // The zero timeout takes only what is there already, so a descendant that still holds a
        // write end cannot stall this loop. A pass reads at most 4096 bytes per pipe: 10000 bytes
        // need at least three, and one more to see the end.
        pollfd probe[2] = {{outPipe_.get(), POLLIN, 0}, {errPipe_.get(), POLLIN, 0}};
        if (poll(probe, 2, 0) <= 0) break;
        pump(std::chrono::milliseconds(0));
    }
    return status_;
}

void Child::signal(int number) {
    if (pid_ > 0 && status_ == -1) kill(pid_, number);
}

RunResult run(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    Child child(args);
    // Has to come before out() and err() are copied, as it is what fills them.
    int status = child.wait(timeout);
    return {status, child.out(), child.err()};
}
