#pragma once
// What the host vital-sign benchmarks share: a listener that only sums what it hears (so the
// reports are not optimised away), the resident size, and the run of a numpy baseline script
// over the scene's samples, which the script times itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dataprocess/acquisition/RadarListeners.h"

class SummingVitalSignListener : public IRadarVitalSignListener {
public:
    void OnRadarVitalSignResultPhase(double, double, double phase, uint64_t) override { sum += phase; }
    void OnRadarVitalSignResultRate(double, double breath, double heart, int, int, uint64_t) override {
        sum += breath + heart;
    }
    void OnRadarVitalSignResultUpdateWave(int count, double* breath, double* heart, uint64_t) override {
        sum += breath[count - 1] + heart[count - 1];
    }
    double sum = 0;
};

inline long ResidentKB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// Writes the samples and the script under /tmp (named after stem), runs Debian's python3 on
// one thread and reports the seconds per chunk it prints as the iteration time.
inline void RunNumpyBaseline(benchmark::State& state, const std::string& stem, const char* script,
                             const std::vector<int16_t>& samples) {
    const std::string data = "/tmp/" + stem + ".bin", code = "/tmp/" + stem + ".py";
    if (FILE* f = std::fopen(data.c_str(), "wb")) {
        std::fwrite(samples.data(), sizeof(int16_t), samples.size(), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(code.c_str(), "w")) {
        std::fputs(script, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        double seconds = 0;
        FILE* pipe = popen(("OMP_NUM_THREADS=1 /usr/bin/python3 " + code + " " + data).c_str(), "r");
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
        if (pipe != nullptr) pclose(pipe);
        state.SetIterationTime(seconds);
        state.counters["us_mean"] = seconds * 1e6;
    }
    std::remove(data.c_str());
    std::remove(code.c_str());
}
