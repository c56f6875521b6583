/*
 * Each fake pairs a mutex with a list of Call records: the overridden callbacks append to it and
 * the reading functions hand out copies. Where a fake serves several callbacks, a kind letter
 * tells which one filled the record, and so which fields carry a meaning. The fakes judge nothing
 * themselves; the test decides what the recorded calls should be.
 */
#pragma once
// Listeners of the result decoders that record every call in order, with its user value.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"

namespace zolt_test {

class VitalSignListenerFake : public IRadarVitalSignListener {
public:
    struct Call {
        // Has no default, so a callback that makes a Call must set it.
        char kind;  // 'P' phase, 'W' wave, 'R' rate
        double a = 0, b = 0, c = 0;  // P: gate, distance, phase; R: distance, breath, heart
        int value = 0, progress = 0;  // R
        int count = 0;                // W
        // The addresses as they were passed, fit for comparing. The memory is the caller's and may
        // have changed or gone since, so read the values from first and second.
        const double* firstWave = nullptr;
        const double* secondWave = nullptr;
        std::vector<double> first, second;  // W: copies of the waves
        uint64_t user = 0;
    };
    void OnRadarVitalSignResultPhase(double rangeGate, double distance, double phase, uint64_t user) override;
    void OnRadarVitalSignResultRate(double distance, double breathRate, double heartRate, int value, int progress,
                                    uint64_t user) override;
    void OnRadarVitalSignResultUpdateWave(int count, double* breathWave, double* heartWave, uint64_t user) override;

    std::vector<Call> Calls();
    std::vector<Call> CallsOf(char kind);
    // The kinds in order, e.g. "PWRPWR".
    std::string Kinds();
    // Starts the record afresh between two parts of a test; copies handed out earlier are not
    // affected.
    void Clear();

private:
    std::mutex mMutex;
    std::vector<Call> mCalls;
};

class GestureListenerFake : public IRadarGestureRecognizeListener {
public:
    struct Call {
        // combined holds the callback's state argument.
        int gesture, combined;
        double a, b, c, value;
        uint64_t user;
    };
    void OnRadarGestureRecognizeResult(int gesture, int state, double a, double b, double c, double value,
                                       uint64_t user) override;
    std::vector<Call> Calls();

private:
    std::mutex mMutex;
    std::vector<Call> mCalls;
};

class ABDListenerFake : public IRadarABDResultListener {
public:
    struct Call {
        char kind;  // 'W' waves, 'H' human state
        // One vector for each wave argument, in the order of the callback; it is empty when that
        // wave was null.
        std::vector<uint16_t> waves[4];
        int count = 0;
        // The order follows the callback, which passes flagB ahead of flagA.
        int flagB = 0, flagA = 0;
        unsigned char status = 0;
        uint64_t user = 0;
    };
    void OnRadarABDResultHumanState(int flagB, int flagA, unsigned char status, uint64_t user) override;
    void OnRadarABDResultUpdateWave(unsigned short* w0, unsigned short* w1, unsigned short* w2, unsigned short* w3,
                                    int count, uint64_t user) override;
    std::vector<Call> Calls();
    std::vector<Call> CallsOf(char kind);

private:
    std::mutex mMutex;
    std::vector<Call> mCalls;
};

class ObjectListenerFake : public IRadarObjectDetectListener {
public:
    struct Call {
        uint64_t frame;
        // Copies of the objects, so they stay readable after the caller has freed its list.
        std::vector<tagRADAR_OBJECT_DISPLAY_INFO> objects;
        uint64_t user;
    };
    void OnRadarObjectDisplayInfoList(uint64_t frameIndex, CPtrCtrl* objects, uint64_t user) override;
    std::vector<Call> Calls();

private:
    std::mutex mMutex;
    std::vector<Call> mCalls;
};

}  // namespace zolt_test
