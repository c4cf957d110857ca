// Preloaded into the sanitizer build's tests: libraries stay mapped when closed.
// The GL drivers are opened and closed by the window system; once unmapped, what
// they still hold looks like a leak with no module to name it, so LeakSanitizer
// cannot tell it from ours. Kept mapped, their memory is theirs and reachable.
extern "C" int dlclose(void*) { return 0; }
