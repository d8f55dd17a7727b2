#pragma once

#include <string>

#include "link/linkState.h"

// The link's state as the overlay names it. A link that streams but has brought no frame for
// `silentSeconds` (2 or more) is said to be silent. A link that is not open says why, when
// `problem` (the device's path and the reason) is known, and that the viewer keeps trying: a
// window started from the menu has nobody reading its standard error.
std::string linkText(LinkState state, int silentSeconds, const std::string& problem = {});
