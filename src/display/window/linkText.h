#pragma once

#include <string>

#include "link/linkState.h"

// The link's state as the overlay names it. A link that streams but has brought no frame for
// `silentSeconds` (2 or more) is said to be silent.
std::string linkText(LinkState state, int silentSeconds);
