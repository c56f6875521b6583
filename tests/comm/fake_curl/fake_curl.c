/* A library that looks like libcurl to the loader but lacks curl_easy_init. */
#define EXPORTED __attribute__((visibility("default")))

EXPORTED const char* curl_version(void) { return "libcurl/0.0-fake"; }
EXPORTED int curl_global_init(long flags) { return flags == 0 ? 0 : 0; }
EXPORTED void curl_global_cleanup(void) {}
