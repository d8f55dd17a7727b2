// The outbox that waits for the broker, without a broker.
#include <gtest/gtest.h>

#include "mqtt/Outbox.h"

namespace {
MqttMessage message(const std::string& topic) { return {topic, topic, 0, false}; }

std::string takeAll(Outbox& outbox) {
    std::string order;
    while (std::optional<MqttMessage> next = outbox.take()) order += next->topic + " ";
    return order;
}
}  // namespace

TEST(Outbox, TheStateFirstAndOnlyItsNewestThenTheRestInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> puts;  // "state:X" puts a state, anything else a message
        std::string taken;
        long givenUp;
    };
    const Case cases[] = {
        {"empty", {}, "", 0},
        {"messages in order", {"a", "b", "c"}, "a b c ", 0},
        {"the state goes first", {"a", "state:s1", "b"}, "s1 a b ", 0},
        {"only the newest state", {"state:s1", "a", "state:s2"}, "s2 a ", 0},
        {"full: the oldest makes room", {"a", "b", "c", "d", "e"}, "c d e ", 2},
        {"a state never makes room", {"a", "b", "c", "state:s1", "state:s2"}, "s2 a b c ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outbox outbox(3);
        long givenUp = 0;
        for (const std::string& put : c.puts) {
            if (put.starts_with("state:")) {
                outbox.putState(message(put.substr(6)));
            } else {
                givenUp += outbox.put(message(put));
            }
        }
        EXPECT_EQ(outbox.empty(), c.taken.empty());
        EXPECT_EQ(takeAll(outbox), c.taken);
        EXPECT_EQ(givenUp, c.givenUp);
        EXPECT_TRUE(outbox.empty());
    }
}

TEST(Outbox, ClearGivesUpTheMessagesButKeepsTheState) {
    Outbox outbox(10);
    outbox.put(message("a"));
    outbox.put(message("b"));
    outbox.putState(message("s"));
    EXPECT_EQ(outbox.clear(), 2);
    EXPECT_EQ(takeAll(outbox), "s ");
}
