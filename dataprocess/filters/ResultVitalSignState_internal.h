#pragma once
// The vital-sign result decoders keep one value each for the whole process (the 0.A decoder's
// phase maximum, the 0.B decoder's accumulated phase), which the library never resets. Tests
// that run many decoders in one process start each case from the value a fresh process has.
void ResultVitalSignState_ResetPhaseMaximum();
void ResultVitalSignState_ResetAccumulatedPhase();
