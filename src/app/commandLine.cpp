#include "app/commandLine.h"

#include <getopt.h>
#include <unistd.h>

#include <iostream>

namespace {
enum LongOnly { osdOption = 256, keepAspectOption, fullscreenOption, resizableOption };

const option longOptions[] = {
    {"osd", no_argument, nullptr, osdOption},
    {"keep-aspect", no_argument, nullptr, keepAspectOption},
    {"fullscreen", no_argument, nullptr, fullscreenOption},
    {"resizable", no_argument, nullptr, resizableOption},
    {nullptr, 0, nullptr, 0},
};
}  // namespace

std::optional<Settings> parseCommandLine(int argc, char** argv) {
    Settings settings;
    bool portGiven = false;
    int option;
    while ((option = getopt_long(argc, argv, "p:rs", longOptions, nullptr)) != -1) {
        switch (option) {
        case osdOption:
            settings.osd = true;
            break;
        case keepAspectOption:
            settings.keepAspect = true;
            break;
        case fullscreenOption:
            settings.fullscreen = true;
            break;
        case resizableOption:
            settings.resizable = true;
            break;
        case 'p':
            settings.serialPort = optarg;
            portGiven = true;
            break;
        case 'r':
            settings.printRaw = true;
            break;
        case 's':
            settings.saveImages = true;
            break;
        default:  // getopt has already said what was wrong
            std::cerr << "Usage: sudo ./main -p <serial_port> [-r to print raw data] [-s to save images]"
                      << std::endl;
            std::cerr << "Example: sudo ./main -p /dev/ttyACM0 -r -s" << std::endl;
            return std::nullopt;
        }
    }
    if (!portGiven) {
        std::cerr << "Serial port not specified" << std::endl;
        return std::nullopt;
    }
    return settings;
}

void echoSettings(const Settings& settings) {
    std::cout << "Serial port: " << settings.serialPort << std::endl;
    std::cout << "Print raw data: " << (settings.printRaw ? "true" : "false") << std::endl;
    std::cout << "Save images: " << (settings.saveImages ? "true" : "false") << std::endl;
}
