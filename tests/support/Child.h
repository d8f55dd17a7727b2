#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/UniqueFd.h"

// A program run as a subprocess with its standard output and error captured, as a user at a
// terminal would see them.
class Child {
public:
    // Changes to the environment: a value sets the variable, nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    // `output`, when given, becomes the program's standard output in place of a pipe that the
    // test reads (a pipe nobody reads, a FIFO): out() then stays empty.
    explicit Child(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                   const Environment& env = {}, int output = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits until standard output (or error) holds `text`; false when the time runs out first.
    bool waitForOut(const std::string& text, std::chrono::milliseconds timeout);
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout);
    // The same until `text` occurs `count` times or more.
    bool waitForOutCount(const std::string& text, std::size_t count, std::chrono::milliseconds timeout);
    bool waitForErrCount(const std::string& text, std::size_t count, std::chrono::milliseconds timeout);

    // Waits for the end of the program and gives its exit status; -1 when it had to be killed
    // because it did not end in time, 128 + n when signal n ended it.
    int wait(std::chrono::milliseconds timeout);

    void signal(int number);
    // The program's process, for looking at it in /proc.
    pid_t pid() const { return pid_; }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    void pump(std::chrono::milliseconds timeout);
    bool waitForCount(const std::string& stream, const std::string& text, std::size_t count,
                      std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int status_ = -1;
    UniqueFd outPipe_;
    UniqueFd errPipe_;
    std::string out_;
    std::string err_;
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program to its end.
RunResult run(const std::vector<std::string>& args,
              std::chrono::milliseconds timeout = std::chrono::seconds(60));
