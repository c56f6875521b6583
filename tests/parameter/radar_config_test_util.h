#pragma once
// Shared by the configuration file and profile tests: records on the heap, save/load in one
// call, trace capture and a field-by-field record comparison that names the first difference.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarConfigFile.h"

inline std::unique_ptr<tagRADARPARAMETER> NewRecord() {
    auto p = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_Init(p.get());
    return p;
}

// What any load of text without a [CHIPCONFIGINFO] section gives: the defaults with the
// Doppler sizes that the post-load rules derive from chirpsPerFrame for the data type 1dfft.
inline std::unique_ptr<tagRADARPARAMETER> LoadedDefaults() {
    auto p = NewRecord();
    p->chipConfigInfo._2DFFTCalcSize = 32;
    p->chipConfigInfo._2DFFTOutputCols = 32;
    p->chipConfigInfo._2DFFTOutputRows = 32;
    return p;
}

inline std::string Save(tagRADARPARAMETER& p) {
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, &p);
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

inline int Load(const std::string& text, tagRADARPARAMETER& p) {
    return ZOLT_Interface_RadarParameter_LoadFromBuffer(text.data(), static_cast<int>(text.size()), &p);
}

// One block: the lines, each ended by "\r\n", then the empty line.
inline std::string Block(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text + "\r\n";
}

// Collects every trace line while alive.
class TraceCapture {
public:
    TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }
    ~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> hold(mLock);
        return mLines;
    }
    int Count(const std::string& part) {
        int n = 0;
        for (const std::string& line : Lines()) n += line.find(part) != std::string::npos;
        return n;
    }

private:
    static void OnLine(void* self, int, const char* line, int length) {
        auto* capture = static_cast<TraceCapture*>(self);
        std::lock_guard<std::mutex> hold(capture->mLock);
        // Only the message: the channel's time and process prefix ends in "=> ".
        std::string text(line, static_cast<size_t>(length));
        const size_t prefix = text.find("=> ");
        capture->mLines.push_back(prefix == std::string::npos ? text : text.substr(prefix + 3));
    }
    std::mutex mLock;
    std::vector<std::string> mLines;
};

template <typename Section>
bool SameSection(const Section& a, const Section& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::vector<uint64_t> ListItems(CPtrListCtrl& list) {
    std::vector<uint64_t> items;
    for (int i = 0; i < list.GetCount(); ++i) items.push_back(reinterpret_cast<uint64_t>(list.GetAt(i)));
    return items;
}

// Names the first part of the two records that differs.
inline ::testing::AssertionResult SameRecord(tagRADARPARAMETER& a, tagRADARPARAMETER& b) {
#define ZOLT_SAME(part) \
    if (!SameSection(a.part, b.part)) return ::testing::AssertionFailure() << #part " differs";
    ZOLT_SAME(configFilePath)
    ZOLT_SAME(protocolInfo)
    ZOLT_SAME(netDataInfo)
    ZOLT_SAME(peripheralDeviceInfo)
    ZOLT_SAME(dataSaveInfo)
    ZOLT_SAME(bgRemoveInfo)
    ZOLT_SAME(objectDetectInfo)
    ZOLT_SAME(gestureInfo)
    ZOLT_SAME(vitalSignInfo)
    ZOLT_SAME(calibrationInfo)
    ZOLT_SAME(ostrelConfigInfo.useOstrel)
    ZOLT_SAME(ostrelConfigInfo.txRotation)
    ZOLT_SAME(ostrelConfigInfo.channelEnable)
    ZOLT_SAME(ostrelConfigInfo.txGain)
    ZOLT_SAME(ostrelConfigInfo.phase)
    ZOLT_SAME(ostrelConfigInfo.channelRegister)
    ZOLT_SAME(ostrelConfigInfo.globalRegister)
    ZOLT_SAME(ostrelConfigInfo.phaseShiftEnable)
    ZOLT_SAME(extraWaveInfo)
    ZOLT_SAME(chipConfigInfo)
#undef ZOLT_SAME
    if (a.fileReplayMode != b.fileReplayMode)
        return ::testing::AssertionFailure() << "fileReplayMode differs";
    if (ListItems(a.ostrelConfigInfo.channelPhase) != ListItems(b.ostrelConfigInfo.channelPhase))
        return ::testing::AssertionFailure() << "channelPhase differs";
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        if (ListItems(*a.registerInfo.GetList(k)) != ListItems(*b.registerInfo.GetList(k)))
            return ::testing::AssertionFailure() << "register list " << k << " differs";
    return ::testing::AssertionSuccess();
}
