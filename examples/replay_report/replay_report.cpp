// Replays a recording folder (its "FILE_Radar_Config.ini" and RadarData_*.dat or .gz files)
// through the data-processing library, as a host application does with a live board, and
// reports what came out: the configuration it loaded, what each frame showed, the presence
// detector's decisions, and how fast the library got through the recording.
//
// Usage: zolt_replay_report <recording folder> [--realtime] [--every N] | --help
// Exit status 1, with the reason on standard error, when the replay did not start (a frame
// geometry the library refuses, for one), decoded no frame, ended early at a data file it could
// not read, or its filters hung on to frames; 2 for arguments it does not take.
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Listeners run on the pipeline's threads, so their lines are collected by frame and printed
// in frame order once the replay is over.
class FrameLog {
public:
    enum Kind { kEcho, kObjects, kPresence };
    void Add(uint64_t frame, Kind kind, std::string line) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines[{frame, kind}] = std::move(line);
    }
    void Print() {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& entry : mLines) std::printf("%s\n", entry.second.c_str());
    }

private:
    std::mutex mMutex;
    std::map<std::pair<uint64_t, int>, std::string> mLines;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Per frame: the range bin with the strongest echo on the first receiver, and the bin whose
// echo changed most since the previous frame (something moving), both over the chirp average.
class FrameReporter : public IRadarChannelDataListener {
public:
    FrameReporter(FrameLog& log, int every) : mLog(log), mEvery(every) {}

    void OnRadarChannelDataInfo(uint64_t frameIndex, int txIndex, int rxIndex, const void* samples, int count,
                                uint64_t) override {
        if (txIndex != 0 || rxIndex > 1) return;  // the first receiver's I and Q planes
        const int16_t* values = static_cast<const int16_t*>(samples);
        if (rxIndex == 0) {
            mI.assign(values, values + count);
            return;
        }
        if (static_cast<int>(mI.size()) != count || mBins <= 0) return;
        Report(frameIndex, values, count);
    }

    void SetBins(int bins) { mBins = bins; }
    int Frames() const { return mFrames; }

private:
    void Report(uint64_t frameIndex, const int16_t* q, int count) {
        const int chirps = count / mBins;
        std::vector<double> re(mBins, 0.0), im(mBins, 0.0);
        for (int c = 0; c < chirps; ++c)
            for (int b = 0; b < mBins; ++b) {
                re[b] += mI[static_cast<size_t>(c) * mBins + b];
                im[b] += q[static_cast<size_t>(c) * mBins + b];
            }
        int strongest = 0, moving = -1;
        double best = -1.0, bestChange = 0.0;
        for (int b = 0; b < mBins; ++b) {
            re[b] /= chirps;
            im[b] /= chirps;
            const double power = re[b] * re[b] + im[b] * im[b];
            if (power > best) best = power, strongest = b;
            if (!mPreviousRe.empty()) {
                const double dr = re[b] - mPreviousRe[b], di = im[b] - mPreviousIm[b];
                const double change = dr * dr + di * di;
                if (change > bestChange) bestChange = change, moving = b;
            }
        }
        mPreviousRe.swap(re);
        mPreviousIm.swap(im);
        ++mFrames;
        if (mEvery > 0 && frameIndex % mEvery == 0) {
            std::string line = Format("frame %5llu  strongest echo: bin %2d (%5.1f dB)",
                                      static_cast<unsigned long long>(frameIndex), strongest,
                                      10.0 * std::log10(best + 1.0));
            if (moving >= 0) line += Format("  moving: bin %2d (%5.1f dB)", moving, 10.0 * std::log10(bestChange + 1.0));
            mLog.Add(frameIndex, FrameLog::kEcho, line);
        }
    }

    FrameLog& mLog;
    int mEvery;
    int mBins = 0;
    std::atomic<int> mFrames{0};
    std::vector<int16_t> mI;
    std::vector<double> mPreviousRe, mPreviousIm;
};

// The host-side presence detector's decisions (every fourth frame), printed when they change.
class PresenceReporter : public IRadarABDResultListener {
public:
    explicit PresenceReporter(FrameLog& log) : mLog(log) {}
    void OnRadarABDProcessResult_250M(uint64_t frame, unsigned int* const, unsigned int* const,
                                      eDETECTSTATUS_250M status, int nearBin, int, int farBin, int,
                                      uint64_t) override {
        ++mDecisions;
        if (status == mLast) return;
        mLast = status;
        static const char* const kNames[] = {"nobody", "someone near", "someone far", "someone near and far"};
        mLog.Add(frame, FrameLog::kPresence,
                 Format("frame %5llu  presence: %s (near bin %d, far bin %d)", static_cast<unsigned long long>(frame),
                        kNames[status & 3], nearBin, farBin));
    }
    int Decisions() const { return mDecisions; }

private:
    FrameLog& mLog;
    int mLast = -1;
    std::atomic<int> mDecisions{0};
};

// The object detector's targets (range in metres, horizontal angle), every few frames.
class ObjectReporter : public IRadarObjectDetectListener {
public:
    ObjectReporter(FrameLog& log, int every) : mLog(log), mEvery(every) {}

    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* objects, uint64_t) override {
        ++mReports;
        const int count = objects != nullptr ? objects->GetCount() : 0;
        if (count > 0) ++mWithObjects;
        if (mEvery <= 0 || frame % mEvery != 0) return;
        std::string line = Format("frame %5llu  objects:", static_cast<unsigned long long>(frame));
        if (count == 0) line += " none";
        for (int i = 0; i < count; ++i) {
            const auto* o = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects->GetAt(i));
            if (o->range < 0)
                line += Format("  #%lld (no position)", static_cast<long long>(o->id));
            else
                line += Format("  #%lld at %.2f m, %+.0f deg", static_cast<long long>(o->id), o->range, o->angle);
        }
        mLog.Add(frame, FrameLog::kObjects, line);
    }
    int Reports() const { return mReports; }
    int WithObjects() const { return mWithObjects; }

private:
    FrameLog& mLog;
    int mEvery;
    std::atomic<int> mReports{0};
    std::atomic<int> mWithObjects{0};
};

// The end of the recording, as the replay device reports it. The device ends the replay at a
// data file it cannot open: that file was started but never ended, so the end came early.
class EndOfRecording : public IFileRadarDataSource {
public:
    void OnFileRadarReadEnd(uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mChanged.notify_all();
    }
    int OnFileRadarReadFileStart(char* path, int*, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpening = path;
        return 1;
    }
    void OnFileRadarReadFileEnd(char*, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpening.clear();
    }
    bool WaitEnd(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mEnded; });
    }
    // The data file the replay could not read, or empty when it read every file to its end.
    std::string Unread() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOpening;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEnded = false;
    std::string mOpening;
};

// The library's warnings (trace level 3 and up), kept to explain a replay that did not start or
// ended early; its trace lines reach the terminal only when asked for (ZOLT_DEBUG_OUTPUT=1).
class Warnings {
public:
    Warnings() { DbgOutputAddCallback(&Warnings::OnLine, this); }
    ~Warnings() { DbgOutputDelCallback(&Warnings::OnLine); }
    void Print(FILE* to) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& line : mLines) std::fprintf(to, "  %s\n", line.c_str());
    }

private:
    static void OnLine(void* user, int level, const char* line, int length) {
        if (level < DBG_LEVEL_WARNING) return;
        auto* self = static_cast<Warnings*>(user);
        std::string text(line, static_cast<size_t>(length));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::lock_guard<std::mutex> lock(self->mMutex);
        if (self->mLines.size() < 20) self->mLines.push_back(std::move(text));
    }

    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Bytes the device read from the recording, whether or not they made frames.
class ByteCounter : public IRadarSourceDataListener {
public:
    void OnRadarSourceDataAvailble(const unsigned char*, int length, uint64_t) override { mBytes += length; }
    long long Bytes() const { return mBytes; }

private:
    std::atomic<long long> mBytes{0};
};

// Frames the decoder completed (the parse-result notification comes once per frame).
class FrameCounter : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override {
        mLastFrameNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
        ++mFrames;
    }
    int64_t Frames() const { return mFrames; }
    std::chrono::steady_clock::time_point LastFrameTime() const {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(mLastFrameNs.load()));
    }

private:
    std::atomic<int64_t> mFrames{0};
    std::atomic<int64_t> mLastFrameNs{0};
};

// Stop drops what the filters still hold. Once the device has read the whole recording, the
// frames still queued or in hand anywhere in the tree (decoder, outputs, process filters) are
// waited for, so that every filter listened to reports the last frame. Only a tree that keeps data
// and whose listeners all stand still for `still` (a filter that hangs) ends the wait early: false.
template <class Progress>
bool WaitUntilDrained(Progress progress, std::chrono::milliseconds still) {
    long long seen = progress();
    auto changed = std::chrono::steady_clock::now();
    while (ZOLT_Interface_RadarCtrl_HasIncompleteData()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const long long now = progress();
        if (now != seen) {
            seen = now;
            changed = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - changed >= still) {
            return false;
        }
    }
    return true;
}

const char* DataTypeName(int type) {
    static const char* const kNames[] = {"raw ADC",        "1-D FFT",   "1-D FFT padded", "2-D FFT",
                                         "2-D FFT peaks", "raw + ...", "RDM + ...",      "FFT + ..."};
    return type >= 0 && type < 8 ? kNames[type] : "other";
}

void PrintUsage(FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s <recording folder> [--realtime] [--every N]\n"
                 "  Replays the recording in the folder (its FILE_Radar_Config.ini and RadarData_* files)\n"
                 "  and reports what the frames showed.\n"
                 "  --realtime  play at the recording's own frame period instead of as fast as possible\n"
                 "  --every N   report every N-th frame (default 20, 0: none)\n",
                 program);
}

int Usage(const char* program) {
    PrintUsage(stderr, program);
    return 2;
}

// A whole non-negative number of int range, or -1.
int ParseCount(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') return -1;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > INT_MAX) return -1;
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout, argv[0]);
            return 0;
        }
    }
    if (argc < 2 || argv[1][0] == '-') return Usage(argv[0]);
    const std::string folder = argv[1];
    bool realtime = false;
    int every = 20;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--realtime") == 0)
            realtime = true;
        else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc && (every = ParseCount(argv[i + 1])) >= 0)
            ++i;
        else
            return Usage(argv[0]);
    }

    Warnings warnings;
    const std::string config = folder + "/FILE_Radar_Config.ini";
    if (!ZOLT_Interface_RadarCtrl_LoadConfigFromFile(config.c_str())) {
        std::fprintf(stderr, "cannot load %s\n", config.c_str());
        return 1;
    }
    // Replay this folder, wherever the recording was made.
    tagRADARPARAMETER& record = gRadarParameter;
    record.fileReplayMode = 1;
    std::snprintf(record.dataSaveInfo.dataPath, sizeof record.dataSaveInfo.dataPath, "%s", folder.c_str());
    const tagRADAR_CHIPCONFIG_INFO& chip = record.chipConfigInfo;
    std::printf("configuration %s\n", config.c_str());
    std::printf("  chip type %d x %d, data %s, %d chirps of %d bins per frame, frame period %.0f us\n",
                chip.chipType, chip.chipCount, DataTypeName(chip.dataType), chip.chirpsPerFrame,
                chip.samplesPerChirp, chip.frameTimeUS);
    std::printf("  sweep %.3f-%.3f GHz over %.0f us\n", chip.idleFreq / 1e9, chip.topFreq / 1e9,
                chip.chirpUpTimeUS);

    FrameLog log;
    FrameReporter frames(log, every);
    frames.SetBins(chip.samplesPerChirp);
    PresenceReporter presence(log);
    ObjectReporter objects(log, every);
    EndOfRecording end;
    FrameCounter counter;
    ByteCounter bytes;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&bytes, 0);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&frames, 0);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(&presence, 0);
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&counter, 0);
    ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(&objects, 0);
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&end, 0);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    // The shortest period the pacer accepts, unless the recording should play at its own pace.
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(realtime ? chip.frameTimeUS : 100.0);

    const auto start = std::chrono::steady_clock::now();
    ZOLT_Interface_RadarCtrl_Start();
    if (!ZOLT_Interface_RadarCtrl_IsStarted()) {
        // A frame geometry beyond what the library sets up is refused here, with the field named.
        std::fprintf(stderr, "the replay did not start:\n");
        warnings.Print(stderr);
        return 1;
    }
    const bool ended = end.WaitEnd(std::chrono::seconds(600));
    const std::chrono::seconds still(10);
    const bool drained = WaitUntilDrained(
        [&] {
            return counter.Frames() + frames.Frames() + presence.Decisions() + objects.Reports() + bytes.Bytes();
        },
        still);
    // Measured to the last frame; never below zero, even when no frame came.
    const double seconds = std::max(0.0, std::chrono::duration<double>(counter.LastFrameTime() - start).count());
    ZOLT_Interface_RadarCtrl_Stop();
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
    ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
    ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmABDListener();
    ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();
    if (!ended) {
        std::fprintf(stderr, "the recording did not end within 10 minutes\n");
        return 1;
    }
    if (!drained)
        std::fprintf(stderr, "the filters still held data after %lld s without a result: their last frames are lost\n",
                     static_cast<long long>(still.count()));

    log.Print();
    const std::string unread = end.Unread();
    auto reportEarlyEnd = [&] {
        std::fprintf(stderr, "the recording ended early: %s could not be read, the replay stopped there\n",
                     unread.c_str());
        warnings.Print(stderr);
    };
    if (counter.Frames() == 0) {
        if (!unread.empty()) reportEarlyEnd();
        std::fprintf(stderr,
                     "decoded no frame: %lld bytes read from %s, none of them a frame of chip type %d with %s data "
                     "(%d chirps of %d bins)\n",
                     bytes.Bytes(), folder.c_str(), chip.chipType, DataTypeName(chip.dataType), chip.chirpsPerFrame,
                     chip.samplesPerChirp);
        return 1;
    }
    const double recorded = counter.Frames() * chip.frameTimeUS / 1e6;
    if (seconds > 0.0)
        std::printf("decoded %lld frames (%.1f s of recording) in %.3f s: %.0f frames/s, %.0fx real time\n",
                    static_cast<long long>(counter.Frames()), recorded, seconds, counter.Frames() / seconds,
                    recorded / seconds);
    else
        std::printf("decoded %lld frames (%.1f s of recording) in no measurable time\n",
                    static_cast<long long>(counter.Frames()), recorded);
    // A recording cut short (a copy that stopped, a full disk) ends inside a frame: the bytes
    // read that the frames did not take, counted by the frame the decoder builds from the chirp
    // geometry (bytesPerFrame of a configuration from elsewhere may say anything).
    int frameBytes = 0;
    RadarParameter_CalcDataSize(&record, nullptr, &frameBytes);
    const long long framed = counter.Frames() * static_cast<long long>(std::max(frameBytes, 0));
    if (frameBytes > 0 && bytes.Bytes() > framed)
        std::printf("left over: %lld of the bytes read made no whole frame (a frame is %d bytes)\n",
                    bytes.Bytes() - framed, frameBytes);
    std::printf("presence detector: %d decisions; object detector: %d frames, %d with objects\n",
                presence.Decisions(), objects.Reports(), objects.WithObjects());
    if (!unread.empty()) {
        reportEarlyEnd();
        return 1;
    }
    return drained ? 0 : 1;
}
