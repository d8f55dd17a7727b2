// Leak checking is left out of the display tests under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
// The offscreen and X11 drivers load GL and D-Bus libraries that keep some allocations until
// exit and are unloaded before the leak check runs, which leaves their leaks without a usable
// stack to suppress them by. Address errors are still checked; the display's own textures,
// surfaces and streams are counted by ThousandsOfConversionsKeepThreeTextures instead.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
