/*
 * Forwards the exported control calls to the object that RadarControl_Get returns, adding no
 * state, check or lock of its own. A host typically loads a configuration, sets its listener and
 * enables, then calls Start, since the tree is built from the record at that moment.
 */
#include "dataprocess/control/RadarCtrlExports.h"

#include "dataprocess/control/CRadarControl.h"

void ZOLT_Interface_RadarCtrl_DumpPerformance(const char* indent) { RadarControl_Get()->DumpPerformance(indent); }

int ZOLT_Interface_RadarCtrl_LoadConfigFromFile(const char* path) {
    return RadarControl_Get()->LoadConfigFromFile(path);
}

// The length travels with the text, and neither is examined here, so the two must agree when the
// host passes them.
int ZOLT_Interface_RadarCtrl_LoadConfigFromBuffer(const char* text, int length) {
    return RadarControl_Get()->LoadConfigFromBuffer(text, length);
}

int ZOLT_Interface_RadarCtrl_IsConfigLoad() { return RadarControl_Get()->IsConfigLoad(); }

// user is handed on untouched beside the listener; its 64 bits are wide enough for a host to pass
// a pointer.
void ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(IRadarDeviceListener* listener, uint64_t user) {
    RadarControl_Get()->SetRadarDeviceListener(listener, user);
}

void ZOLT_Interface_RadarCtrl_Start() { RadarControl_Get()->Start(); }

void ZOLT_Interface_RadarCtrl_Stop() { RadarControl_Get()->Stop(); }

void ZOLT_Interface_RadarCtrl_Pause() { RadarControl_Get()->Pause(); }

void ZOLT_Interface_RadarCtrl_Resume() { RadarControl_Get()->Resume(); }

void ZOLT_Interface_RadarCtrl_ResetData() { RadarControl_Get()->ResetData(); }

// State is reported as int, like the other yes-or-no results here, which keeps bool out of the C
// interface.
int ZOLT_Interface_RadarCtrl_IsStarted() { return RadarControl_Get()->IsStarted(); }

int ZOLT_Interface_RadarCtrl_IsPaused() { return RadarControl_Get()->IsPaused(); }

void ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(double framePeriodUS) {
    RadarControl_Get()->SetReplayFrameSpeed(framePeriodUS);
}

void ZOLT_Interface_RadarCtrl_ResetReplaySpeedCtrl() { RadarControl_Get()->ResetReplaySpeedCtrl(); }

int ZOLT_Interface_RadarCtrl_HasIncompleteData() { return RadarControl_Get()->HasIncompleteData(); }

void ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(int enable) {
    RadarControl_Get()->EnableProcessFilter_ObjectDetect(enable);
}

void ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(int enable) {
    RadarControl_Get()->EnableProcessFilter_AlgorithmABD(enable);
}

void ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(int enable) {
    RadarControl_Get()->EnableProcessFilter_AlgorithmVS(enable);
}
