#pragma once

#include <vector>

#include "support/syntheticJpeg.h"

// `count` frames, cycling through `frames`, each followed by the head's distance records: the
// byte stream the viewer reads from the device.
Bytes headStreamOf(const std::vector<Bytes>& frames, int count, int records = 20);
