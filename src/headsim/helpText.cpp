#include "headsim/options.h"

#include "version.h"

std::string usageLine() {
    return "Usage: headsim [--link PATH | --device PATH] [--frames DIR | --capture FILE] [--fps N]"
           " [--distance MM | --ramp FROM:TO:STEP] [--records N] [--chunk BYTES] [--count N]"
           " [--linger SECONDS]";
}

std::string helpText() {
    return usageLine() + "\n"
        "\n"
        "A simulated measuring head: streams JPEG frames, each followed by its distance\n"
        "records FF 69 H L (H*256+L millimetres), on a new pseudo-terminal or an existing line.\n"
        "Prints 'headsim: streaming on DEVICE' (with ' via LINK' when --link is given) on\n"
        "standard output; open DEVICE (or LINK) in the viewer. On a new pseudo-terminal the\n"
        "stream starts once a reader opens the line and pauses while none has it open; a\n"
        "reader that reopens gets the next frame from its start marker.\n"
        "\n"
        "Where:\n"
        "  --link PATH        also make PATH a symlink to the new pseudo-terminal (replaced\n"
        "                     atomically, removed at exit), so the viewer's path stays the same;\n"
        "                     once headsim ends, its /dev/pts number goes to the next\n"
        "                     pseudo-terminal opened on the machine, the link goes with it\n"
        "  --device PATH      write to this existing line (a serial port, one end of a socat\n"
        "                     pair) instead of a new pseudo-terminal; no wait for a reader\n"
        "What:\n"
        "  --frames DIR       every *.jpg and *.jpeg in DIR, by name, cycled\n"
        "                     (default: the two built-in test frames, alternating)\n"
        "  --capture FILE     replay a raw capture of a head's stream once, byte for byte,\n"
        "                     adding nothing, as fast as the reader takes it\n"
        "  --distance MM      the distance in every trailer, 0 to 65535 (default 250)\n"
        "  --ramp F:T:S       distances from F towards T in steps of S, starting again at F\n"
        "                     once the next one would pass T\n"
        "  --records N        distance records after each frame (default 20, 80 bytes). The\n"
        "                     viewer takes the distance from the first 12 bytes behind the\n"
        "                     end marker, and a record only when another one follows it, so\n"
        "                     2 records (8 bytes) is the least that carries a distance; with\n"
        "                     1 or 0 the viewer keeps the distance it had. More records\n"
        "                     change nothing, and the next frame may follow at once\n"
        "How:\n"
        "  --fps N            frames per second, 0 as fast as the line takes them (default 30,\n"
        "                     the camera's rate)\n"
        "  --chunk BYTES      bytes per write, 1 to 65536 (default 64, one full-speed USB packet).\n"
        "                     Any size gives the same frames and distances; the viewer ends a\n"
        "                     frame's trailer when the line stays quiet for 20 ms, so a head\n"
        "                     that pauses inside its trailer has the frame keep the last distance\n"
        "  --count N          stop after N frames, 0 never (default 0); the last bytes are left\n"
        "                     to the reader before the line is closed\n"
        "  --linger SECONDS   keep the line open this long after the reader took the last\n"
        "                     bytes (default 1), so the hang-up does not cut the last frame off\n"
        "  --help             this text\n"
        "  --version          the program's name and version\n"
        "\n"
        "SIGINT, SIGTERM and SIGHUP end it with status 0 and remove the link. Bad options and other failures: status 1.\n";
}

std::string headsimVersion() {
    return std::string("profilometer-headsim ") + projectVersion + "\n";
}
