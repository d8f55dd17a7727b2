/*
 * Marks each line of a text with a priority for the journal, judged only by fixed phrases in its
 * wording. withJournalPriorities cuts the text into lines and asks journalPriority about each one;
 * isJournalStream is the separate test of whether a descriptor leads to the journal at all.
 * Nothing is kept between calls.
 */
#include "os/journalStream.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
// The levels of syslog(3) as the journal takes them: LOG_ERR, LOG_WARNING, LOG_INFO.
constexpr int errorPriority = 3;
constexpr int warningPriority = 4;
constexpr int infoPriority = 6;

// How the viewer's messages begin: a failed operation, or a loss the run goes on after.
constexpr std::array<std::string_view, 9> errorStarts = {"Failed",
                                                         "Error",
                                                         "Lost",
                                                         "Cannot",
                                                         "Saving frames fails",
                                                         "Saving failed",
                                                         "Bad ",
                                                         "Serial port not specified",
                                                         "Output folder"};
constexpr std::array<std::string_view, 3> warningStarts = {"Dropped", "No ", "MQTT broker"};
constexpr std::array<std::string_view, 4> warningParts = {"is not keeping up", "not written", "not delivered",
                                                          "is in use by another program"};
}  // namespace

bool isJournalStream(int fd) {
    const char* named = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Both numbers must parse; a lone device number counts as no match.
    if (named == nullptr || std::sscanf(named, "%llu:%llu", &device, &inode) != 2) {
        return false;
    }
    struct stat status {};
    // An inode number is unique only within its device, so both have to agree.
    return ::fstat(fd, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

int journalPriority(const std::string& line) {
    // Error starts are tried first, so a line that begins with "Failed" and also contains "not
    // written" gets 3, not 4.
    for (std::string_view start : errorStarts) {
        if (line.starts_with(start)) return errorPriority;
    }
    for (std::string_view start : warningStarts) {
        if (line.starts_with(start)) return warningPriority;
    }
    for (std::string_view part : warningParts) {
        if (line.find(part) != std::string::npos) return warningPriority;
    }
    return infoPriority;
}

std::string withJournalPriorities(const std::string& text) {
    std::string marked;
    marked.reserve(text.size() + 8);
    std::size_t start = 0;
    // Each round takes one line with its newline: "Lost\nok\n" is cut at 5 and 8 and becomes
    // "<3>Lost\n<6>ok\n". A last line without a newline is still marked.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        marked += "<" + std::to_string(journalPriority(line)) + ">" + line;
        start = end;
    }
    return marked;
}
