/*
 * Turns the MQTT options into a connected publisher and hooks it to the receiver and the feed. The
 * options are checked first, then the publisher is started, and only after that are its two
 * callbacks registered, so a failure at any step leaves nothing attached. The owning pointer
 * serves the main thread, while a separate atomic pointer lets other threads read the counts.
 * Built without the client library, a URL is answered with an error, and the check of stray
 * options stays the same.
 */
#include "app/publishing.h"

#include <iostream>

#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "os/regularFile.h"

#if VIEWER_MQTT
#include "mqtt/Publisher.h"
#endif

namespace {
// The options that only mean something beside --mqtt.
std::string companionWithoutUrl(const Settings& settings) {
    // The first option found is the one named. A QoS or frame setting of 0 equals not given, so an
    // explicit 0 without a URL passes unnoticed.
    if (!settings.mqttCaFile.empty()) return "--mqtt-ca";
    if (!settings.mqttAuthFile.empty()) return "--mqtt-auth-file";
    if (settings.mqttQos != 0) return "--mqtt-qos";
    if (settings.mqttFrames != 0) return "--mqtt-frames";
    return {};
}
}  // namespace

#if VIEWER_MQTT
namespace {
// The publisher's settings from the options, or the line that says what is wrong with them.
std::string publisherSettings(const Settings& settings, PublisherSettings& publisher) {
    BrokerUrlParse parse = parseBrokerUrl(settings.mqttUrl);
    if (!parse.url) return "Bad MQTT URL " + settings.mqttUrl + ": " + parse.problem;
    publisher.url = *parse.url;
    if (!settings.mqttCaFile.empty()) {
        // Refused rather than ignored: without TLS the CA file would have no effect, and the user
        // might believe the connection was verified.
        if (!publisher.url.tls) return "--mqtt-ca needs an mqtts:// URL, not " + settings.mqttUrl;
        // The library opens it again without O_NONBLOCK: a FIFO would hang it for good.
        std::string kind;
        if (!openRegularFile(settings.mqttCaFile, kind)) {
            return "Failed to use MQTT CA file " + settings.mqttCaFile + ": " + kind;
        }
        publisher.caFile = settings.mqttCaFile;
    }
    if (!settings.mqttAuthFile.empty()) {
        AuthFileRead auth = readAuthFile(settings.mqttAuthFile);
        if (!auth.credentials) return auth.problem;
        publisher.credentials = auth.credentials;
    }
    publisher.qos = settings.mqttQos;
    publisher.framesPerSecond = settings.mqttFrames;
    return {};
}

std::string startPublisher(const Settings& settings, Receiver& receiver, FrameFeed& feed,
                           const StopSignal& stop, std::shared_ptr<Publisher>& started) {
    PublisherSettings chosen;
    std::string problem = publisherSettings(settings, chosen);
    if (!problem.empty()) return problem;
    auto publisher = std::make_shared<Publisher>(chosen);
    // The link state is handed over as a value here because the watch that reports later changes
    // is added only after success.
    problem = publisher->start(receiver.linkStateForOverlay()->load(), stop);
    if (!problem.empty()) return problem;
    // Each callback holds its own share of the publisher, so it stays valid for as long as the
    // receiver or the feed can still call it.
    receiver.addLinkStateWatch([publisher](LinkState state) { publisher->linkStateChanged(state); });
    feed.addEveryFrameReader([publisher](const FedFrame& frame) { publisher->frameReceived(frame); });
    // Set only on success: after a failure the caller's pointer stays null, which makes end() do
    // nothing and counts() give nullopt.
    started = std::move(publisher);
    return {};
}
}  // namespace

std::optional<Publishing::Counts> Publishing::counts() const {
    // Reads the atomic pointer and not publisher_, since a shared_ptr may not be read on one
    // thread while start assigns it on another.
    Publisher* publisher = running_.load();
    if (publisher == nullptr) return std::nullopt;
    PublishTally tally = publisher->tally();
    return Counts{tally.published, tally.notDelivered};
}

void Publishing::end(bool summary) {
    if (!publisher_) return;
    publisher_->end();
    if (summary) {
        // Read after the publisher has ended, so that whatever ending it adds to the tally is in
        // the summary.
        PublishTally tally = publisher_->tally();
        std::cerr << "Summary: MQTT " << tally.published << " messages published, " << tally.notDelivered
                  << " not delivered" << std::endl;
    }
}
#else
namespace {
std::string startPublisher(const Settings& settings, Receiver&, FrameFeed&, const StopSignal&,
                           std::shared_ptr<Publisher>&) {
    return "Failed to publish to " + settings.mqttUrl + ": this viewer was built without libmosquitto";
}
}  // namespace

void Publishing::end(bool) {}
std::optional<Publishing::Counts> Publishing::counts() const { return std::nullopt; }
#endif

std::string Publishing::start(const Settings& settings, Receiver& receiver, FrameFeed& feed,
                              const StopSignal& stop) {
    if (!settings.mqttUrl.empty()) {
        std::string problem = startPublisher(settings, receiver, feed, stop, publisher_);
        // Stores null when starting failed, so a reader on another thread sees either no publisher
        // or one that is fully started.
        running_.store(publisher_.get());
        return problem;
    }
    std::string companion = companionWithoutUrl(settings);
    return companion.empty() ? std::string() : companion + " needs --mqtt URL";
}
