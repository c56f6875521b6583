// fontconfig (under pango) keeps its configuration for the life of the process; the leak checker
// reads these suppressions however the tests are started (ctest sets no LSAN_OPTIONS).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
