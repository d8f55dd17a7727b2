/*
 * Stops the streaming head while the reader opens its line, then resumes it.
 */
#include "heldHead.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

std::unique_ptr<Child> startHeld(Child& head, const std::vector<std::string>& reader,
                                 const std::filesystem::path& cwd, const Child::Environment& env) {
    EXPECT_TRUE(head.waitForOut("headsim: streaming on", std::chrono::seconds(60))) << head.err();
    head.signal(SIGSTOP);
    auto started = std::make_unique<Child>(reader, cwd, env);
    // EXPECT_TRUE records a timeout but carries on, so the head is still resumed.
    EXPECT_TRUE(started->waitForOut("OPENED!", std::chrono::seconds(60))) << started->err();
    head.signal(SIGCONT);
    return started;
}
