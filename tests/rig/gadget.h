#pragma once

#include <chrono>
#include <string>

// The head's side of the rig: the ACM gadget in configfs, bound to the dummy UDC. Unbinding it
// is an unplug as the host's driver sees one; binding it again plugs the head back in.
class Gadget {
public:
    // From the variables scripts/rig sets; fails the test when they are missing.
    Gadget();

    void unplug() const;
    void plug() const;
    // Plugs the head in and waits for the host's node. Under QEMU's software CPU on a loaded
    // machine the host now and then never enumerates the gadget after a bind; it is unplugged
    // and plugged again then, as a user would, up to three times, each told on standard error.
    // False when the node never came. The viewer's part begins once the node is there.
    bool plugUntilSeen() const;

    // The gadget's USB ID as vvvv:pppp.
    const std::string& usbId() const { return usbId_; }

private:
    void writeUdc(const std::string& value) const;

    std::string udcFile_;
    std::string udcName_;
    std::string usbId_;
};

// The host's node of the head and the gadget's own line.
inline const std::string hostLine = "/dev/ttyACM0";
inline const std::string gadgetLine = "/dev/ttyGS0";

// Waits until the path exists (or, with `present` false, is gone).
bool waitForPath(const std::string& path, bool present, std::chrono::milliseconds timeout);
