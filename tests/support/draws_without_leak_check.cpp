// Linked into the sanitized tests that draw: Mesa and D-Bus keep allocations past exit in driver modules
// that are unloaded by the time the leak check runs, so the check is off for these executables and for
// the game processes they start (which inherit ASAN_OPTIONS). Address and undefined-behaviour checks stay.
#include <cstdlib>

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {
const bool kChildrenToo = [] {
  setenv("ASAN_OPTIONS", "detect_leaks=0", /*overwrite=*/0);
  return true;
}();
}  // namespace
