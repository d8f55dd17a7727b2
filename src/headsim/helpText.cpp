#include "headsim/options.h"

#include "version.h"

std::string usageLine() {
    return "Usage: headsim [--link PATH | --device PATH] [--frames DIR | --capture FILE] [--fps N]"
           " [--distance MM | --ramp FROM:TO:STEP] [--records N] [--trailer-delay MS]"
           " [--chunk BYTES] [--count N]"
           " [--linger SECONDS]";
}

std::string helpText() {
    return usageLine() +
           "\n"
           "\n"
           "A simulated measuring head: streams JPEG frames, each followed by its distance\n"
           "records FF 69 H L (H*256+L millimetres), on a new pseudo-terminal or an existing line.\n"
           "Prints 'headsim: streaming on DEVICE' (with ' via LINK' when --link is given) on\n"
           "standard output; open DEVICE (or LINK) in the viewer. On a new pseudo-terminal the\n"
           "stream starts once a reader opens the line and pauses while none has it open; a\n"
           "reader that reopens gets the next frame from its start marker.\n"
           "\n" +
           optionHelp() +
           "\n"
           "SIGINT, SIGTERM and SIGHUP end it with status 0 and remove the link. Bad options and other "
           "failures: status 1.\n";
}

std::string headsimVersion() { return std::string("profilometer-headsim ") + projectVersion + "\n"; }
