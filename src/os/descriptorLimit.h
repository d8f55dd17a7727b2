#pragma once

// Raises the soft limit on open descriptors to the hard one, which needs no privilege, and
// gives the soft limit in force afterwards. A server's connections then fit beside what must
// never fail (saving a frame, the CSV, the recording) with room to spare.
long raiseDescriptorLimit();

// The soft limit on open descriptors in force.
long descriptorLimit();
