// /metrics as Prometheus reads it: the text format, checked by Prometheus' own promtool, and
// what it counts, against a real viewer behind a pty head.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "TempDir.h"
#include "serve/metricsText.h"
#include "servedViewer.h"
#include "testStream.h"
#include "waiting.h"

namespace fs = std::filesystem;

namespace {
// The value of one sample line ("NAME VALUE" or "NAME{LABELS} VALUE"); nullopt when absent.
std::optional<double> valueOf(const std::string& text, const std::string& series) {
    // The space after the series keeps a longer name with the same beginning from matching, and
    // the match must begin a line, so a name inside a "# HELP" or "# TYPE" comment is passed over
    // and the search goes on behind it.
    std::size_t at = 0;
    while ((at = text.find(series + " ", at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            return std::stod(text.substr(at + series.size() + 1));
        }
        at += series.size();
    }
    return std::nullopt;
}

// promtool's verdict on a scrape: empty when clean, its complaints otherwise.
std::string promtoolProblems(const std::string& text) {
    TempDir dir;
    fs::path file = dir.path() / "metrics";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before promtool opens the file.
    std::ofstream(file) << text;
    // With sh -c the two arguments after the script become $0, the tool, and $1, the scrape.
    // Standard error joins standard output, so the complaints are in checked.out whichever stream
    // they came on.
    RunResult checked =
        client({"sh", "-c", "\"$0\" check metrics < \"$1\" 2>&1", PROMTOOL_BINARY, file.string()});
    return checked.status == 0 ? std::string()
                               : "status " + std::to_string(checked.status) + ": " + checked.out;
}
}  // namespace

// The same sample is rendered twice, first with the optional values unset and then with them
// filled in. valueOf gives nullopt for a series that is not there, which equals no number, so
// these comparisons also prove that the line exists.
TEST(Metrics, TheTextLeavesOutWhatIsAbsent) {
    MetricsSample sample;
    sample.frames.received = 7;
    sample.link = LinkState::lostAndReopening;
    std::string bare = metricsText(sample);
    EXPECT_EQ(valueOf(bare, "profilometer_frames_received_total"), 7.0);
    EXPECT_EQ(valueOf(bare, "profilometer_link_state{state=\"reopening\"}"), 1.0);
    EXPECT_EQ(valueOf(bare, "profilometer_link_state{state=\"streaming\"}"), 0.0);
    for (const char* absent : {"profilometer_distance_meters", "profilometer_frames_recorded_total",
                               "profilometer_mqtt_messages_published_total"}) {
        EXPECT_EQ(bare.find(absent), std::string::npos) << absent;
    }
    sample.lastDistanceMm = 1234;
    sample.framesRecorded = 5;
    sample.mqttPublished = 9;
    sample.mqttNotDelivered = 1;
    std::string full = metricsText(sample);
    // The sample holds millimetres and the metric metres: 1234 becomes 1.234.
    EXPECT_EQ(valueOf(full, "profilometer_distance_meters"), 1.234);
    EXPECT_EQ(valueOf(full, "profilometer_frames_recorded_total"), 5.0);
    EXPECT_EQ(valueOf(full, "profilometer_mqtt_messages_undelivered_total"), 1.0);
    EXPECT_EQ(promtoolProblems(bare), "");
    EXPECT_EQ(promtoolProblems(full), "");
}

// Three frames go through the viewer before the first scrape, so the counts are known exactly:
// three received, two saved, and the last distance of 1261 mm shown as 1.261 m.
TEST(Metrics, CountTheRunOfARealViewer) {
    ServedViewer viewer({"-s"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    const int distances[] = {240, 250, 1261};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(viewer.send(sampleFrame(2000 + i, i), distances[i])) << viewer.output();
    }
    // "-D -" writes the response headers to standard output ahead of the body, so one request
    // yields both.
    RunResult scrape = client({"curl", "-s", "-D", "-", viewer.url("/metrics")});
    ASSERT_EQ(scrape.status, 0);
    EXPECT_NE(headerValue(scrape.out, "Content-Type").find("text/plain; version=0.0.4"), std::string::npos)
        << scrape.out;
    // The body begins four characters on, behind the blank line that ends the headers. promtool
    // and valueOf must see the body alone.
    std::string text = scrape.out.substr(scrape.out.find("\r\n\r\n") + 4);
    EXPECT_EQ(promtoolProblems(text), "") << text;
    EXPECT_EQ(valueOf(text, "profilometer_frames_received_total"), 3.0) << text;
    EXPECT_EQ(valueOf(text, "profilometer_frames_saved_total"), 2.0) << "the first frame is never saved";
    EXPECT_EQ(valueOf(text, "profilometer_frames_dropped_total"), 0.0);
    EXPECT_EQ(valueOf(text, "profilometer_trailer_misses_total"), 0.0);
    EXPECT_EQ(valueOf(text, "profilometer_reconnects_total"), 0.0);
    EXPECT_EQ(valueOf(text, "profilometer_distance_meters"), 1.261);
    // The age depends on timing, so only its sign is checked; the -1 makes an absent series fail.
    EXPECT_GE(valueOf(text, "profilometer_distance_age_seconds").value_or(-1), 0.0);
    EXPECT_EQ(valueOf(text, "profilometer_link_state{state=\"streaming\"}"), 1.0);
    // The scrape's own connection is not among those counted as connected, though it does count as
    // served below.
    EXPECT_EQ(valueOf(text, "profilometer_http_clients_connected"), 0.0);
    EXPECT_GE(valueOf(text, "profilometer_http_clients_served_total").value_or(0), 1.0);
    EXPECT_EQ(text.find("profilometer_mqtt_"), std::string::npos) << "no broker, no broker counts";
    // Each request answered counts, this one too.
    std::string again = client({"curl", "-s", viewer.url("/metrics")}).out;
    // An absent series reads as 0 on both sides, and 0 is not greater than 0, so it fails here
    // too.
    EXPECT_GT(valueOf(again, "profilometer_http_clients_served_total").value_or(0),
              valueOf(text, "profilometer_http_clients_served_total").value_or(0));
}

TEST(Metrics, OffLoopbackATokenIsNeeded) {
    ServedViewer viewer({}, "0.0.0.0:0");
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_FALSE(viewer.printedToken().empty()) << viewer.output();
    auto status = [&](const std::string& path) {
        // The body is thrown away and only the status code is printed, which makes the output
        // comparable as a plain string.
        return client({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", viewer.url(path)}).out;
    };
    EXPECT_EQ(status("/metrics"), "401");
    EXPECT_EQ(status("/metrics?token=" + viewer.printedToken()), "200");
}

#if VIEWER_RECORD
// With --record the frames written to the file count too, as the recorder's thread writes them.
TEST(Metrics, ARecordingCountsTheFramesItWrote) {
    ServedViewer viewer({"--record", "run.mkv"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(viewer.send(sampleFrame(2000 + i, i), 300 + i)) << viewer.output();
    std::string text;
    // The recorder's thread may still be writing when the last send returns, so the scrape is
    // repeated every 50 ms for up to 30 s. Each try overwrites text, which leaves the latest
    // scrape for the failure message and for promtool below.
    EXPECT_TRUE(eventually(
        [&] {
            text = client({"curl", "-s", viewer.url("/metrics")}).out;
            return valueOf(text, "profilometer_frames_recorded_total") == 3.0;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50)))
        << text;
    EXPECT_EQ(promtoolProblems(text), "") << text;
}
#endif
