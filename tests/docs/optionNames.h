#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/optionReader.h"

// The names an option table gives its options ("-p", "--csv"), those that start with `prefix`.
std::set<std::string> optionNames(const std::vector<CliOption>& options, const std::string& prefix = "-");
