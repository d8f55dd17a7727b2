// mqtts:// against a broker with a certificate made by the test, and a broker that asks for a
// user name and password, which come from the auth file alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Broker.h"
#include "Child.h"
#include "HeadlessViewer.h"
#include "TempDir.h"
#include "expected.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A self-signed certificate for 127.0.0.1 and its key, as NAME.pem and NAME.key in `dir`.
void makeCertificate(const fs::path& dir, const std::string& name) {
    RunResult made =
        run({OPENSSL_BINARY, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", (dir / (name + ".key")).string(), "-out", (dir / (name + ".pem")).string()},
            30s);
    ASSERT_EQ(made.status, 0) << made.err;
}

void writePrivate(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms(0600));
}
}  // namespace

TEST(PublishingTls, TheRightCaAndCredentialsGetInAndTheWrongOnesAreRefused) {
    TempDir files;
    makeCertificate(files.path(), "broker");
    makeCertificate(files.path(), "stranger");
    RunResult passwords = run(
        {MOSQUITTO_PASSWD_BINARY, "-b", "-c", (files.path() / "passwords").string(), "head3", "s3cret pass"});
    ASSERT_EQ(passwords.status, 0) << passwords.err;
    Broker broker({"certfile " + (files.path() / "broker.pem").string(),
                   "keyfile " + (files.path() / "broker.key").string(),
                   "password_file " + (files.path() / "passwords").string()});
    writePrivate(files.path() / "auth", "head3\ns3cret pass\n");
    writePrivate(files.path() / "wrong-auth", "head3\nguess\n");
    const std::string url = broker.url("secure", true);
    const std::string address = "mqtts://127.0.0.1:" + std::to_string(broker.port());

    struct Refusal {
        const char* name;
        const char* ca;
        const char* auth;
        std::string err;
    };
    const Refusal refusals[] = {
        {"another CA", "stranger.pem", "auth",
         "Failed to connect to MQTT broker " + address +
             ": OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed\n"},
        {"a wrong password", "broker.pem", "wrong-auth",
         "Failed to connect to MQTT broker " + address + ": Connection Refused: not authorised\n"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        RunResult viewer =
            runWithoutHead({"--mqtt", url, "--mqtt-ca", r.ca, "--mqtt-auth-file", r.auth}, files.path());
        EXPECT_EQ(viewer.status, 1);
        EXPECT_EQ(viewer.err, r.err);
    }

    HeadlessViewer viewer({"--mqtt", url, "--mqtt-ca", "broker.pem", "--mqtt-auth-file", "auth"},
                          files.path());
    Child subscriber({MOSQUITTO_SUB_BINARY, "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                      "--cafile", (files.path() / "broker.pem").string(), "-u", "head3", "-P", "s3cret pass",
                      "-t", "secure/distance", "-v"});
    // The subscriber may come after the first frames: the head sends until one reaches it.
    bool reached = eventually(
        [&] {
            return viewer.send(sampleFrame(900, 1), 321) &&
                   subscriber.waitForOut("\"distance_mm\":321", 200ms);
        },
        20s, 0ms);
    EXPECT_TRUE(reached) << subscriber.out() << subscriber.err() << viewer.child().err();
    EXPECT_EQ(viewer.stop(), 0);
}

// A broker that comes back with a certificate the viewer does not trust fails the handshake,
// which the client library takes for the end of its work; once the broker has its own
// certificate again, the viewer publishes to it again.
TEST(PublishingTls, AFailedHandshakeMidRunIsOneMoreAttemptAndTheNextOneGetsIn) {
    TempDir files;
    makeCertificate(files.path(), "broker");
    makeCertificate(files.path(), "stranger");
    auto listener = [&](const std::string& name) {
        return std::vector<std::string>{"certfile " + (files.path() / (name + ".pem")).string(),
                                        "keyfile " + (files.path() / (name + ".key")).string()};
    };
    Broker broker(listener("broker"));
    HeadlessViewer viewer({"--mqtt", broker.url("secure", true), "--mqtt-ca", "broker.pem"}, files.path());
    // Frames until one reaches a subscriber that trusts the broker's certificate.
    auto reaches = [&](int distance) {
        Child subscriber({MOSQUITTO_SUB_BINARY, "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                          "--cafile", (files.path() / "broker.pem").string(), "-t", "secure/distance"});
        const std::string wanted = "\"distance_mm\":" + std::to_string(distance);
        return eventually(
            [&] {
                return viewer.send(sampleFrame(900, 1), distance) && subscriber.waitForOut(wanted, 200ms);
            },
            30s, 0ms);
    };
    ASSERT_TRUE(reaches(321)) << viewer.child().err();

    broker.kill();
    ASSERT_TRUE(viewer.child().waitForErr("Lost MQTT broker", 20s)) << viewer.child().err();
    ASSERT_TRUE(broker.start(listener("stranger")));
    ASSERT_TRUE(broker.waitForLog("OpenSSL Error", 30s)) << "the viewer tries the stranger's certificate";
    broker.kill();
    ASSERT_TRUE(broker.start(listener("broker")));
    EXPECT_TRUE(reaches(654)) << viewer.child().err();
    EXPECT_EQ(viewer.stop(), 0);
}
