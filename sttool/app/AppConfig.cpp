/*
 * Keeps the tool's settings in one in-memory XML document and rewrites the whole file from it on
 * each save. LoadAppConfig has to run first: it fixes the path for later saves and leaves an
 * AppConfig element in the document. The readers and the write-back look that element up again on
 * each call, so they work on memory and do not read the file again.
 */
#include "sttool/app/AppConfig.h"

#include <cstring>

#include "common/base/DigitalValue.h"
#include "common/base/FileData.h"
#include "common/base/PathName.h"
#include "common/base/ProcessInfo.h"
#include "common/platform/process_ids.h"

namespace {
const char kAppConfigFile[] = "appConfig.xml";
const char kAppConfigElement[] = "AppConfig";
// No settings file comes near these. One beyond them is damaged and read as garbage is: saving
// it back, indented one tab per level, would write its size times its depth.
constexpr int64_t kMaxAppConfigBytes = 1 << 20;
constexpr int kMaxAppConfigDepth = 32;

// Empty before LoadAppConfig and after a null path; SaveAppConfig then writes nothing and the
// settings last only as long as the process.
std::string& SavePath() {
    static std::string path;
    return path;
}
}  // namespace

XMLParser& GetAppConfigDocument() {
    static XMLParser document;
    return document;
}

bool GetAppConfigPath(char out[260]) {
    char folder[260] = {};
    if (GetProgramPathA(static_cast<uint32_t>(PlatformProcessId()), folder) == 0) return false;
    return CombinePathNameA(out, folder, kAppConfigFile) != 0;
}

XMLNode FindAppConfigNode() { return GetAppConfigDocument().GetDocument().FindChildElement(kAppConfigElement); }

void LoadAppConfig(const char* path) {
    SavePath() = path != nullptr ? path : "";
    GetAppConfigDocument().Reset();
    uint8_t* data = nullptr;
    // The size first, so that a huge file is never read in.
    const bool fits = path != nullptr && ReadFileDataA(path, nullptr) <= kMaxAppConfigBytes;
    const int64_t size = fits ? ReadFileDataA(path, &data) : 0;
    if (data != nullptr) {
        // The file may have grown since its size was taken, so the bytes really read are measured
        // again. Parse empties the document itself on failure; only one that parsed but nests too
        // deep needs the Reset.
        if (size <= kMaxAppConfigBytes && GetAppConfigDocument().Parse(data, static_cast<size_t>(size)) &&
            GetAppConfigDocument().IsDeeperThan(kMaxAppConfigDepth))
            GetAppConfigDocument().Reset();
        ReleaseFileData(data);
    }
    if (!FindAppConfigNode().IsNull()) return;
    GetAppConfigDocument().AppendElement(kAppConfigElement);
    SaveAppConfig();
}

void SaveAppConfig() {
    if (!SavePath().empty()) GetAppConfigDocument().SaveFile(SavePath().c_str());
}

int ReadAppConfigInt(const char* name, int defaultValue) {
    const char* text = FindAppConfigNode().GetAttrText(name);
    // Only absent or empty text gives the default: "abc" with a default of 50 gives 0.
    if (text == nullptr || *text == 0) return defaultValue;
    int32_t value = 0;
    DigtalStringToValue(text, -1, &value, DIGITAL_TYPE_INT);
    return value;
}

std::string ReadAppConfigText(const char* name, const char* defaultValue) {
    const char* text = FindAppConfigNode().GetAttrText(name);
    // Copied, because the pointer leads into the document and a later change or reload could
    // invalidate it.
    return text != nullptr ? std::string(text) : std::string(defaultValue);
}

void WriteBackAppConfig(const tagAPPCONFIGWRITEBACK& values) {
    const XMLNode node = FindAppConfigNode();
    XMLNode::SetAttrValue(node, "Level0DistanceCM", values.level0DistanceCM);
    XMLNode::SetAttrValue(node, "Level1DistanceCM", values.level1DistanceCM);
    XMLNode::SetAttrValue(node, "Level2DistanceCM", values.level2DistanceCM);
    XMLNode::SetAttrValue(node, "Level3DistanceCM", values.level3DistanceCM);
    XMLNode::SetAttrValue(node, "ReportTimeMS", values.reportTimeMS);
    // One save after all the values are set, so the file is written once.
    SaveAppConfig();
}
