#pragma once

// How many connections the server holds at once under a limit of `descriptors` open
// descriptors: a quarter of them, at most 512, so that whatever clients do, three quarters
// stay for saving frames, the CSV, the recording, the head and the libraries.
int connectionCap(long descriptors);
