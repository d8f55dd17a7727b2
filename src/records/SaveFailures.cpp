/*
 * Holds one run of failures as a count and its latest cause; the count is zero between runs, so
 * nothing is printed then.
 */
#include "records/SaveFailures.h"

#include <iostream>

namespace {
const char* frames(long count) { return count == 1 ? " frame was" : " frames were"; }
}  // namespace

bool SaveFailures::failed(Step step, int error) {
    // Compared before the fields are overwritten: ENOSPC, ENOSPC, EACCES at one step give true,
    // false, true.
    bool report = count_ == 0 || step != step_ || error != error_;
    step_ = step;
    error_ = error;
    ++count_;
    return report;
}

void SaveFailures::saved() {
    if (count_ > 0) {
        std::cerr << "Saving works again: " << std::dec << count_ << frames(count_) << " not saved"
                  << std::endl;
    }
    count_ = 0;
}

void SaveFailures::end() {
    if (count_ > 0) {
        std::cerr << "Saving failed to the end: " << std::dec << count_ << frames(count_) << " not saved"
                  << std::endl;
    }
    count_ = 0;
}
