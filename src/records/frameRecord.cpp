/*
 * Turns a frame's record into a CSV row or a JSON object, and adds up a run's records for the text
 * of its summary. csvRow and recordJson both take their times from formatTimes, so the two agree
 * for the same record. FrameTally::add takes one record at a time; summaryText then reads the
 * totals and adds a line about lost output only when there was some.
 */
#include "records/frameRecord.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

// csvRow must be given the same choice as the header, or its rows have one column more or fewer
// than the header names.
std::string csvHeader(bool withImage) {
    return withImage ? "time,seconds,frame,distance_mm,distance_fresh,file,image\n"
                     : "time,seconds,frame,distance_mm,distance_fresh,file\n";
}

namespace {
// The time and seconds columns, as the CSV and the JSON both write them.
struct RecordTimes {
    char time[64];     // ISO 8601 UTC with milliseconds
    char seconds[32];  // since the start, with milliseconds
};

RecordTimes formatTimes(const FrameRecord& record) {
    using namespace std::chrono;
    auto sinceEpoch = duration_cast<milliseconds>(record.time.time_since_epoch()).count();
    // Whole seconds rounded down, so that a time before 1970 still gets milliseconds 0 to 999.
    std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000 - (sinceEpoch % 1000 < 0));
    // For -1 ms the division gives 0 and the remainder is negative, so seconds is -1 and this is
    // -1 + 1000 = 999.
    int millis = static_cast<int>(sinceEpoch - static_cast<long long>(seconds) * 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    long long elapsed = duration_cast<milliseconds>(record.sinceStart).count();
    RecordTimes times{};
    std::snprintf(times.time, sizeof times.time, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    // The remainder is padded to three digits: 5042 ms gives 5.042, not 5.42.
    std::snprintf(times.seconds, sizeof times.seconds, "%lld.%03lld", elapsed / 1000, elapsed % 1000);
    return times;
}

// A JSON string with its quotes. The names written today need no escapes; a control
// character or a quote is escaped all the same, so that the text stays JSON whatever the name.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    // Unsigned, so that the bytes of UTF-8 above 0x7F don't compare as negative and get escaped as
    // control characters; they pass through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}
}  // namespace

std::string csvRow(const FrameRecord& record, bool withImage) {
    RecordTimes times = formatTimes(record);
    char fields[160];
    std::snprintf(fields, sizeof fields, "%s,%s,%ld,%d,%d,", times.time, times.seconds, record.frame,
                  record.distance, record.distanceFresh ? 1 : 0);
    // The name is joined outside the fixed buffer, so a long one is not cut.
    std::string row = fields + record.file;
    if (withImage) {
        // Without an image number the comma is still written and the column stays empty.
        row += ',' + (record.image ? std::to_string(*record.image) : std::string());
    }
    return row + "\n";
}

std::string recordJson(const FrameRecord& record) {
    RecordTimes times = formatTimes(record);
    char fields[224];
    std::snprintf(fields, sizeof fields,
                  "{\"time\":\"%s\",\"seconds\":%s,\"frame\":%ld,\"distance_mm\":%d,\"distance_fresh\":%s,"
                  "\"file\":",
                  times.time, times.seconds, record.frame, record.distance,
                  record.distanceFresh ? "true" : "false");
    // A missing number is written as null, since JSON has no empty value.
    return fields + jsonString(record.file) +
           ",\"image\":" + (record.image ? std::to_string(*record.image) : std::string("null")) + "}";
}

void FrameTally::add(const FrameRecord& record) {
    ++received;
    if (!record.file.empty()) ++saved;
    // A distance held from an earlier frame counts toward neither the range nor the mean, though
    // its frame is counted above.
    if (!record.distanceFresh) return;
    // The first distance sets both ends, whatever they held before, so distances may be raised
    // only after these two lines.
    minimum = distances == 0 ? record.distance : std::min(minimum, record.distance);
    maximum = distances == 0 ? record.distance : std::max(maximum, record.distance);
    sum += record.distance;
    ++distances;
}

namespace {
// Empty when nothing was lost, so summaryText can append it in either case.
std::string lossText(const OutputLosses& losses) {
    if (losses.csvRows == 0 && losses.outputLines == 0) {
        return {};
    }
    return "Summary: not written: " + std::to_string(losses.csvRows) + " CSV rows, " +
           std::to_string(losses.outputLines) + " lines of standard output\n";
}
}  // namespace

std::string summaryText(const FrameTally& tally, const OutputLosses& losses) {
    std::string text = "Summary: " + std::to_string(tally.received) + " frames received, " +
                       std::to_string(tally.saved) + " saved, " + std::to_string(tally.dropped) +
                       " dropped\n";
    // Returning here also keeps the mean below from dividing by zero.
    if (tally.distances == 0) {
        return text + "Summary: no distance read from a frame's trailer\n" + lossText(losses);
    }
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f",
                  static_cast<double>(tally.sum) / static_cast<double>(tally.distances));
    return text + "Summary: distance min " + std::to_string(tally.minimum) + " mm, max " +
           std::to_string(tally.maximum) + " mm, mean " + mean + " mm over " +
           std::to_string(tally.distances) + " frames\n" + lossText(losses);
}
