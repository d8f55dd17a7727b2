// How the server answers HEAD, and whom it answers on loopback, with real curl.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "expected.h"
#include "servedViewer.h"
#include "testStream.h"
#include "waiting.h"

namespace {
RunResult curl(std::vector<std::string> args) {
    args.insert(args.begin(), "curl");
    return client(args);
}
}  // namespace

// HEAD gets the headers GET would, the length of GET's body among them, and no body: curl
// says "Excess found" of any bytes after the headers.
TEST(ServeAnswers, HeadOnEveryPathGivesTheHeadersAndNoBody) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    ASSERT_TRUE(viewer.send(sampleFrame(3000, 1), 10));
    struct Case {
        const char* path;
        const char* status;
        bool sized;  // a body of a known length, which GET gives
    };
    const Case cases[] = {
        {"/", "200", true},        {"/frame.jpg", "200", true},
        {"/status", "200", false}, {"/stream.mjpg", "200", false},
        {"/events", "200", false}, {"/nothing", "404", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RunResult head =
            curl({"-sS", "-v", "-I", "-w", "%{http_code}", "-o", "/dev/null", viewer.url(c.path)});
        EXPECT_EQ(head.status, 0) << head.err;
        EXPECT_EQ(head.out, c.status);
        EXPECT_EQ(head.err.find("Excess"), std::string::npos) << head.err;
        if (c.sized) {
            std::string got =
                curl({"-s", "-o", "/dev/null", "-w", "%{size_download}", viewer.url(c.path)}).out;
            EXPECT_NE(head.err.find("< Content-Length: " + got + "\r\n"), std::string::npos) << head.err;
        }
    }
}

// Without a token on loopback, a page of another site in the user's browser could reach the
// viewer through a name of its own that resolves to 127.0.0.1: its requests carry that name.
TEST(ServeAnswers, LoopbackAnswersOnlyRequestsNamedForLoopback) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    const std::string port = std::to_string(viewer.port());
    struct Case {
        std::string host;  // the Host header; "-" for none at all
        const char* status;
    };
    const Case cases[] = {
        {"localhost", "200"},
        {"localhost:" + port, "200"},
        {"LocalHost:" + port, "200"},
        {"127.0.0.1", "200"},
        {"127.0.0.1:" + port, "200"},
        {"127.1.2.3:" + port, "200"},
        {"[::1]", "200"},
        {"[::1]:" + port, "200"},
        {"evil.example", "421"},
        {"evil.example:" + port, "421"},
        {"localhost.evil.example", "421"},
        {"127.0.0.1.evil.example", "421"},
        {"localhost:" + port + "@evil.example", "421"},
        {"[::1].evil.example", "421"},
        {"::1", "421"},
        {"", "421"},
        {"-", "421"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Host: " + c.host);
        std::string header = c.host == "-" ? "Host:" : c.host.empty() ? "Host;" : "Host: " + c.host;
        // The stream is asked with HEAD, which is answered at once.
        for (const char* method : {"GET", "HEAD"}) {
            SCOPED_TRACE(method);
            RunResult answer = curl({"-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", header,
                                     std::string(method) == "HEAD" ? "-I" : "-G",
                                     viewer.url(std::string(method) == "HEAD" ? "/stream.mjpg" : "/status")});
            EXPECT_EQ(answer.out, c.status);
        }
    }
}

// Off loopback the token guards every request, and the name a client uses is its own affair.
TEST(ServeAnswers, OffLoopbackAnyHostWithTheToken) {
    ServedViewer viewer({}, "0.0.0.0:0");
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    RunResult answer = curl({"-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Host: viewer.example",
                             viewer.url("/status?token=" + viewer.printedToken())});
    EXPECT_EQ(answer.out, "200");
}

// With --csv the run's CSV is offered for download as it grows: its whole rows, as a file of
// its own name; without --csv there is nothing at /run.csv.
TEST(ServeAnswers, TheRunsCsvIsServedAsItsWholeRows) {
    ServedViewer viewer({"--csv", "line 2.csv"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    for (int distance : {101, 102, 103}) ASSERT_TRUE(viewer.send(sampleFrame(3000, distance), distance));
    const std::filesystem::path csv = viewer.folder() / "line 2.csv";
    ASSERT_TRUE(eventually([&] { return countOf(textOf(csv), "\n") == 4; })) << textOf(csv);
    const std::string rows = textOf(csv);
    // A row the viewer has only begun to append.
    std::ofstream(csv, std::ios::app) << "2027-01-03T10:00:00.000";

    RunResult got = curl({"-sS", "-D", "/dev/stderr", viewer.url("/run.csv")});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, rows);
    EXPECT_NE(got.err.find("Content-Type: text/csv; charset=utf-8\r\n"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("Content-Disposition: attachment; filename=\"line_2.csv\"\r\n"), std::string::npos)
        << got.err;

    RunResult head = curl({"-sS", "-v", "-I", "-o", "/dev/null", viewer.url("/run.csv")});
    EXPECT_NE(head.err.find("< Content-Length: " + std::to_string(rows.size()) + "\r\n"), std::string::npos)
        << head.err;
    EXPECT_EQ(head.err.find("Excess"), std::string::npos) << head.err;

    ServedViewer without;
    ASSERT_TRUE(without.ready()) << without.output();
    EXPECT_EQ(curl({"-s", "-o", "/dev/null", "-w", "%{http_code}", without.url("/run.csv")}).out, "404");
}
