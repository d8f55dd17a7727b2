#pragma once

#include <string>

// Under systemd, standard error is often a stream into the journal, which reads a "<N>" at a
// line's start as that line's syslog priority: errors then show as errors in `journalctl -p`.
// The service manager says which stream it connected in JOURNAL_STREAM ("DEVICE:INODE").

// Whether `fd` is the stream JOURNAL_STREAM names; false when it is unset or names another.
bool isJournalStream(int fd);

// The syslog priority of one line the viewer writes on standard error: 3 (error) for a failure,
// 4 (warning) for something lost or left out that the run survives, 6 (info) for the rest.
int journalPriority(const std::string& line);

// `text`, whole lines each ending in a newline, with every line led by its priority as "<N>".
std::string withJournalPriorities(const std::string& text);
