/*
 * Turns each listener callback into a Call record at the end of a list that a test reads back
 * later. A callback copies whatever its pointers show before it returns, so the record does not
 * depend on the caller's buffers. The append and the reads take the same mutex and the readers
 * return copies, so a test may look at the calls while another thread is still reporting.
 */
#include "tests/support/ResultListenerFakes.h"

namespace zolt_test {

void VitalSignListenerFake::OnRadarVitalSignResultPhase(double rangeGate, double distance, double phase,
                                                        uint64_t user) {
    Call c;
    c.kind = 'P';
    c.a = rangeGate;
    c.b = distance;
    c.c = phase;
    c.user = user;
    // The record is filled before the lock is taken, so the mutex is held just for the append.
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

void VitalSignListenerFake::OnRadarVitalSignResultRate(double distance, double breathRate, double heartRate,
                                                       int value, int progress, uint64_t user) {
    Call c;
    c.kind = 'R';
    c.a = distance;
    c.b = breathRate;
    c.c = heartRate;
    c.value = value;
    c.progress = progress;
    c.user = user;
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

void VitalSignListenerFake::OnRadarVitalSignResultUpdateWave(int count, double* breathWave, double* heartWave,
                                                             uint64_t user) {
    Call c;
    c.kind = 'W';
    c.count = count;
    // The addresses are kept next to the copies so that a test can tell which buffer was passed,
    // or that it was null.
    c.firstWave = breathWave;
    c.secondWave = heartWave;
    // A null wave or a count of zero or less leaves the vector empty, while c.count still shows
    // the number that was passed.
    if (count > 0 && breathWave != nullptr) c.first.assign(breathWave, breathWave + count);
    if (count > 0 && heartWave != nullptr) c.second.assign(heartWave, heartWave + count);
    c.user = user;
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

std::vector<VitalSignListenerFake::Call> VitalSignListenerFake::Calls() {
    std::lock_guard<std::mutex> lock(mMutex);
    // The returned copy is made before the lock is released, so a callback cannot change the list
    // halfway through.
    return mCalls;
}

std::vector<VitalSignListenerFake::Call> VitalSignListenerFake::CallsOf(char kind) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Call> out;
    // The chosen calls keep their order of arrival, but their positions no longer match those in
    // Calls.
    for (const Call& c : mCalls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::string VitalSignListenerFake::Kinds() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string out;
    for (const Call& c : mCalls) out += c.kind;
    return out;
}

void VitalSignListenerFake::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

void GestureListenerFake::OnRadarGestureRecognizeResult(int gesture, int state, double a, double b, double c,
                                                        double value, uint64_t user) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The members are filled by position, so the state argument lands in the one named combined.
    mCalls.push_back({gesture, state, a, b, c, value, user});
}

std::vector<GestureListenerFake::Call> GestureListenerFake::Calls() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

void ABDListenerFake::OnRadarABDResultHumanState(int flagB, int flagA, unsigned char status, uint64_t user) {
    Call c;
    c.kind = 'H';
    c.flagB = flagB;
    c.flagA = flagA;
    c.status = status;
    c.user = user;
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

void ABDListenerFake::OnRadarABDResultUpdateWave(unsigned short* w0, unsigned short* w1, unsigned short* w2,
                                                 unsigned short* w3, int count, uint64_t user) {
    Call c;
    c.kind = 'W';
    c.count = count;
    // Gathering the pointers lets one loop treat the waves alike; a null one leaves its own vector
    // empty and the others are still copied.
    unsigned short* waves[4] = {w0, w1, w2, w3};
    for (int i = 0; i < 4; ++i)
        if (waves[i] != nullptr && count > 0) c.waves[i].assign(waves[i], waves[i] + count);
    c.user = user;
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

std::vector<ABDListenerFake::Call> ABDListenerFake::Calls() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::vector<ABDListenerFake::Call> ABDListenerFake::CallsOf(char kind) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Call> out;
    for (const Call& c : mCalls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

void ObjectListenerFake::OnRadarObjectDisplayInfoList(uint64_t frameIndex, CPtrCtrl* objects, uint64_t user) {
    Call c;
    c.frame = frameIndex;
    c.user = user;
    // The null test comes first in the condition, so a null list is recorded as a call with no
    // objects. Each object is copied by value, since the list belongs to the caller.
    for (int i = 0; objects != nullptr && i < objects->GetCount(); ++i)
        c.objects.push_back(*static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects->GetAt(i)));
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(c);
}

std::vector<ObjectListenerFake::Call> ObjectListenerFake::Calls() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

}  // namespace zolt_test
