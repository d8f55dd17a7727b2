/*
 * Turns each record into JSON text once, before locking, so that json() only joins ready strings.
 */
#include "serve/RecentRecords.h"

void RecentRecords::add(const FrameRecord& record) {
    std::string json = recordJson(record);
    std::lock_guard<std::mutex> lock(mutex_);
    records_.emplace_back(record.sinceStart, std::move(json));
    // Stops at the latest at the entry just added, whose difference is zero, so front() always
    // exists.
    while (record.sinceStart - records_.front().first > span) {
        records_.pop_front();
    }
}

std::string RecentRecords::json() const {
    std::string array = "[";
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [sinceStart, json] : records_) {
        if (array.size() > 1) array += ',';
        array += json;
    }
    return array + "]";
}
