#include "app/commandLine.h"
#include "link/Receiver.h"

int main(int argc, char** argv) {
    std::optional<Settings> settings = parseCommandLine(argc, argv);
    if (!settings) {
        return 1;
    }
    echoSettings(*settings);

    // The one Receiver lives for the whole run and is never destroyed.
    static Receiver* receiver = new Receiver(nullptr);
    receiver->openStream(settings->serialPort.c_str());
    receiver->initSerial();
    receiver->fillBuffer(false);
    receiver->closeStream();
    return 0;
}
