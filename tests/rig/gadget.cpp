#include "gadget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "waiting.h"

namespace {
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        ADD_FAILURE() << name << " is not set: run these tests inside scripts/rig";
        return {};
    }
    return value;
}
}  // namespace

Gadget::Gadget()
    : udcFile_(variable("RIG_GADGET") + "/UDC"),
      udcName_(variable("RIG_UDC")),
      usbId_(variable("RIG_USB_ID")) {}

void Gadget::writeUdc(const std::string& value) const {
    std::ofstream udc(udcFile_);
    udc << value << '\n';
    // The stream buffers the text, so a write the kernel refuses may show only once it is closed;
    // the check has to come after.
    udc.close();
    ASSERT_TRUE(udc) << "write '" << value << "' to " << udcFile_;
}

void Gadget::unplug() const { writeUdc(""); }
void Gadget::plug() const { writeUdc(udcName_); }

bool Gadget::plugUntilSeen() const {
    using namespace std::chrono_literals;
    // Two minutes before plugging in again: under QEMU's software CPU on a busy machine the host
    // has taken over a minute to enumerate, and a gadget unplugged while the host still resets
    // its port crashed the guest's kernel (u_serial's write completion on a port already gone,
    // Debian's 6.1), which ends the whole rig.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        plug();
        if (waitForPath(hostLine, true, 120s)) return true;
        std::cerr << "rig: " << hostLine << " did not come within 120 s of plug " << attempt
                  << "; plugging the gadget in again" << std::endl;
        unplug();
        waitForPath(hostLine, false, 10s);
    }
    return false;
}

bool waitForPath(const std::string& path, bool present, std::chrono::milliseconds timeout) {
    return eventually([&] { return std::filesystem::exists(path) == present; }, timeout,
                      std::chrono::milliseconds(5));
}
