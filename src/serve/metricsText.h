#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "link/linkState.h"
#include "records/frameRecord.h"

// What /metrics reports, gathered at each scrape from where each part is kept.
struct MetricsSample {
    FrameTally frames;                     // received, saved and dropped over the run
    std::optional<long> framesRecorded;    // absent while no recording runs
    long trailerMisses = 0;                // frames behind which no trailer began in time
    long reconnects = 0;                   // times the head was lost and opened again
    long clientsServed = 0;                // HTTP requests answered
    int clientsConnected = 0;              // streams and event streams being sent now
    std::optional<long> mqttPublished;     // absent without a broker
    std::optional<long> mqttNotDelivered;  // messages dropped or never confirmed
    std::optional<int> lastDistanceMm;     // absent before the first frame
    std::chrono::duration<double> lastDistanceAge{0};
    LinkState link = LinkState::waitingForDevice;
    int framesPerSecond = 0;  // frames received in the last second
};

// The Content-Type of Prometheus' text exposition format.
inline constexpr const char* metricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The sample in Prometheus' text exposition format: each metric with its HELP and TYPE, named
// profilometer_..., counters ending in _total, in base units (metres, seconds). The link's
// state is one gauge per state, 1 for the current one. An absent value leaves its metric out.
std::string metricsText(const MetricsSample& sample);
