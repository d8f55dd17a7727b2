/*
 * Writes one sample as text, metric after metric, into a single string that the helpers append to.
 * Counters and gauges share one writer, which puts HELP and TYPE before the value; the link's
 * state has a writer of its own because it has several values under one heading. Nothing is kept
 * between calls, so the totals must come from the caller already summed over the run.
 */
#include "serve/metricsText.h"

#include <cstdio>

namespace {
// A number as Prometheus reads it: integers as they are, fractions with enough digits that a
// millimetre in metres comes back exactly.
std::string number(double value) {
    // Ten significant digits print 1.234 as "1.234", without trailing zeros, and integers of up to
    // ten digits in full. The longest such text, with sign and exponent, fits well within 32
    // characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

void metric(std::string& text, const char* name, const char* type, const char* help, double value) {
    // Name and help go in as they are: a line break in the help would end its line early and spoil
    // the output.
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
            number(value) + "\n";
}

void counter(std::string& text, const char* name, const char* help, double value) {
    metric(text, name, "counter", help, value);
}

void gauge(std::string& text, const char* name, const char* help, double value) {
    metric(text, name, "gauge", help, value);
}

// The state as a label value: short, without spaces, stable for queries.
const char* stateLabel(LinkState state) {
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // state is added. Streaming leaves the switch for the return below, which also gives every
    // path a value.
    switch (state) {
        case LinkState::waitingForDevice:
            return "waiting";
        case LinkState::lostAndReopening:
            return "reopening";
        case LinkState::streaming:
            break;
    }
    return "streaming";
}

void linkStates(std::string& text, LinkState current) {
    text +=
        "# HELP profilometer_link_state The device link's state: 1 for the current one.\n"
        "# TYPE profilometer_link_state gauge\n";
    // Every state is written each time, so the one just left drops to 0 instead of vanishing from
    // the output. While reopening, the values are 0, 0 and 1 in this order. A new state must be
    // added to this list as well.
    for (LinkState state : {LinkState::waitingForDevice, LinkState::streaming, LinkState::lostAndReopening}) {
        text += std::string("profilometer_link_state{state=\"") + stateLabel(state) + "\"} " +
                (state == current ? "1" : "0") + "\n";
    }
}
}  // namespace

std::string metricsText(const MetricsSample& sample) {
    std::string text;
    counter(text, "profilometer_frames_received_total", "Frames received from the head.",
            static_cast<double>(sample.frames.received));
    counter(text, "profilometer_frames_saved_total", "Frames saved as files.",
            static_cast<double>(sample.frames.saved));
    counter(text, "profilometer_frames_dropped_total", "Frames dropped before they were whole.",
            static_cast<double>(sample.frames.dropped));
    // Presence is tested, not the value: a recording that has written nothing yet still reports 0.
    if (sample.framesRecorded) {
        counter(text, "profilometer_frames_recorded_total", "Frames written to the recording.",
                static_cast<double>(*sample.framesRecorded));
    }
    counter(text, "profilometer_trailer_misses_total",
            "Frames behind which no distance trailer came in time.",
            static_cast<double>(sample.trailerMisses));
    counter(text, "profilometer_reconnects_total", "Times the head was lost and opened again.",
            static_cast<double>(sample.reconnects));
    counter(text, "profilometer_http_clients_served_total", "HTTP requests answered.",
            static_cast<double>(sample.clientsServed));
    if (sample.mqttPublished) {
        counter(text, "profilometer_mqtt_messages_published_total", "MQTT messages handed to the broker.",
                static_cast<double>(*sample.mqttPublished));
    }
    if (sample.mqttNotDelivered) {
        counter(text, "profilometer_mqtt_messages_undelivered_total",
                "MQTT messages dropped or not confirmed by the broker.",
                static_cast<double>(*sample.mqttNotDelivered));
    }
    // The age means something only once there is a frame, so both metrics hang on the distance. A
    // distance of 87 mm is written as 0.087.
    if (sample.lastDistanceMm) {
        gauge(text, "profilometer_distance_meters", "The distance of the newest frame.",
              *sample.lastDistanceMm / 1000.0);
        gauge(text, "profilometer_distance_age_seconds", "Time since the newest frame was received.",
              sample.lastDistanceAge.count());
    }
    linkStates(text, sample.link);
    gauge(text, "profilometer_frames_per_second", "Frames received in the last second.",
          sample.framesPerSecond);
    gauge(text, "profilometer_http_clients_connected", "Streams and event streams being sent now.",
          sample.clientsConnected);
    return text;
}
