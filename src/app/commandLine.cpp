#include "app/commandLine.h"

#include <iostream>

#include "app/optionTable.h"
#include "cli/optionReader.h"

namespace {
// Prints the usage lines below the specific message, which has to be written before this is
// called.
CommandLine usageError() {
    std::cerr << usageLines() << std::flush;
    return {std::nullopt, 1};
}

std::string optionName(const OptionRow& row) {
    return row.longName != nullptr ? std::string("--") + row.longName : std::string("-") + row.shortName;
}
}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
    const std::vector<OptionRow>& rows = optionRows();
    Settings settings;
    std::optional<CommandLine> ended;  // what an option ended the reading with
    auto take = [&](std::size_t index, const char* value) {
        const OptionRow& row = rows[index];
        std::string problem = row.apply(settings, value);
        if (!problem.empty()) {
            std::cerr << argv[0] << ": option '" << optionName(row) << "' " << problem << std::endl;
            ended = usageError();
        } else if (row.reply == OptionReply::help) {
            std::cout << helpText(argv[0], rows, keyRows()) << std::flush;
            ended = CommandLine{std::nullopt, 0};
        } else if (row.reply == OptionReply::version) {
            std::cout << versionText() << std::flush;
            ended = CommandLine{std::nullopt, 0};
        }
        return !ended;
    };
    // getopt says itself what was wrong with an option; other arguments are left alone.
    CliOutcome outcome = readOptions(argc, argv, cliOptions(rows), {true, false}, take);
    if (ended) return *ended;
    if (outcome.fault != CliFault::none) return usageError();
    // A token file alone would read as a server asked for, and none would be there.
    if (!settings.serveTokenFile.empty() && settings.serve.empty()) {
        std::cerr << argv[0] << ": option '--serve-token-file' needs --serve" << std::endl;
        return usageError();
    }
    if (!settings.portGiven) {
        std::cerr << "Serial port not specified" << std::endl;
        return {std::nullopt, 1};
    }
    return {settings, 0};
}

void echoSettings(const Settings& settings) {
    std::cout << "Serial port: " << settings.serialPort << std::endl;
    std::cout << "Print raw data: " << (settings.printRaw ? "true" : "false") << std::endl;
    std::cout << "Save images: " << (settings.saveImages ? "true" : "false") << std::endl;
    // The new settings are echoed only when given, so that a run without them reads as before.
    if (!settings.outputDir.empty()) {
        std::cout << "Output folder: " << settings.outputDir << std::endl;
    }
    if (!settings.csvPath.empty()) {
        std::cout << "CSV file: " << settings.csvPath << std::endl;
    }
    if (!settings.recordPath.empty()) {
        std::cout << "Recording: " << settings.recordPath << std::endl;
    }
    if (!settings.mqttUrl.empty()) {
        std::cout << "MQTT broker: " << settings.mqttUrl << std::endl;
    }
}
