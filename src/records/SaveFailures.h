#pragma once

#include "records/newFile.h"

// Keeps a saving failure that repeats frame after frame (a folder that cannot be written, a full
// disk) from being reported at the head's rate: it is told when it starts and when its cause
// changes, and its count when saving works again or the run ends. Used by the receiving thread
// alone, and by main once that thread has ended.
class SaveFailures {
public:
    using Step = SaveStep;

    // A frame could not be saved. True when the failure is to be reported: the first one after
    // a saved frame, or one whose step or reason differs from the one before.
    bool failed(Step step, int error);

    // A frame was saved: a run of failures before it ends, told with its count.
    void saved();

    // The viewer ends: a run of failures still going is told with its count.
    void end();

private:
    long count_ = 0;  // frames not saved since the last saved one
    Step step_ = Step::create;
    int error_ = 0;
};
