#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"

// Starts `reader` (the viewer, a bench capture) on the line of `head`, a running headsim.
// headsim starts its stream the moment the line is opened, but the reader throws away what came
// before it set the line up; so the head is held (SIGSTOP) from before the reader starts until
// the reader says "OPENED!", and a slow reader loses no start of the stream.
std::unique_ptr<Child> startHeld(Child& head, const std::vector<std::string>& reader,
                                 const std::filesystem::path& cwd = {}, const Child::Environment& env = {});
