#pragma once
// The settings file "appConfig.xml" beside the program: one process-wide document whose
// AppConfig element holds every setting as an attribute.
#include <cstdint>
#include <string>

#include "sttool/app/XMLParser.h"

// The process-wide settings document (built before the application starts).
XMLParser& GetAppConfigDocument();
// Where the file lies: the program's folder, joined with CombinePathNameA. False when the
// folder cannot be found.
bool GetAppConfigPath(char out[260]);
// Start-up: the document is made from the file at that path, which later saves write; when it
// has no top-level AppConfig element (no file, a file that does not parse, another root) one
// is appended and the file saved at once. A file over 1 MiB or with elements nested over 32
// levels is damaged: read as one that does not parse.
void LoadAppConfig(const char* path);
// Writes the whole document to the loaded path; a failure is not reported.
void SaveAppConfig();
// The AppConfig element, or a null node.
XMLNode FindAppConfigNode();
// A setting as a 32-bit number ("0x" hexadecimal, else the leading decimal, 0 when none);
// absent or empty leaves the default.
int ReadAppConfigInt(const char* name, int defaultValue);
// A setting's text; absent gives the default, an attribute without text the empty string.
std::string ReadAppConfigText(const char* name, const char* defaultValue);

// The values that the main dialog writes back at Start and when it closes, in this order.
struct tagAPPCONFIGWRITEBACK {
    int level0DistanceCM;
    int level1DistanceCM;
    int level2DistanceCM;
    int level3DistanceCM;
    int reportTimeMS;
};
// Stores them on the AppConfig element (silently not when it is missing) and saves the file.
void WriteBackAppConfig(const tagAPPCONFIGWRITEBACK& values);
