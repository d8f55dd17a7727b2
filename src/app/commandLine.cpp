#include "app/commandLine.h"

#include <getopt.h>

#include <iostream>

#include "app/optionTable.h"

namespace {
// What getopt_long returns for an option with a long name only: past every character.
constexpr int longOnlyBase = 256;

int optionCode(const OptionRow& row, std::size_t index) {
    return row.shortName != '\0' ? static_cast<unsigned char>(row.shortName)
                                 : longOnlyBase + static_cast<int>(index);
}

// getopt_long's short option string and long option array, from the option table.
struct GetoptTables {
    std::string shortOptions;
    std::vector<option> longOptions;
};

GetoptTables getoptTables(const std::vector<OptionRow>& rows) {
    GetoptTables tables;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OptionRow& row = rows[i];
        int hasValue = row.valueName != nullptr ? required_argument : no_argument;
        if (row.shortName != '\0') {
            tables.shortOptions += row.shortName;
            if (hasValue == required_argument) tables.shortOptions += ':';
        }
        if (row.longName != nullptr) {
            tables.longOptions.push_back({row.longName, hasValue, nullptr, optionCode(row, i)});
        }
    }
    tables.longOptions.push_back({nullptr, 0, nullptr, 0});
    return tables;
}

const OptionRow* rowOf(const std::vector<OptionRow>& rows, int code) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (optionCode(rows[i], i) == code) return &rows[i];
    }
    return nullptr;
}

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
    GetoptTables tables = getoptTables(rows);
    Settings settings;
    int code;
    while ((code = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), nullptr)) != -1) {
        const OptionRow* row = rowOf(rows, code);
        if (row == nullptr) {  // getopt has already said what was wrong
            return usageError();
        }
        std::string problem = row->apply(settings, optarg);
        if (!problem.empty()) {
            std::cerr << argv[0] << ": option '" << optionName(*row) << "' " << problem << std::endl;
            return usageError();
        }
        if (row->reply == OptionReply::help) {
            std::cout << helpText(rows, keyRows()) << std::flush;
            return {std::nullopt, 0};
        }
        if (row->reply == OptionReply::version) {
            std::cout << versionText() << std::flush;
            return {std::nullopt, 0};
        }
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
}
