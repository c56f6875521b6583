#pragma once
// The end of the process on a lost display. When its connection to the X server breaks (the
// server stopped or was killed), the toolkit ends the process where it stands; this hook runs
// first, so that the program can keep what must not be lost.
namespace ui {

typedef void (*DisplayLostCallback)(void* user);

// Installs the hook (once the toolkit is open) or, with a null callback, disarms it. The
// callback runs once, on the interface thread, from inside whatever toolkit call found the
// loss: it must make no toolkit call and take no lock that the interface thread may hold.
void SetDisplayLostCallback(DisplayLostCallback callback, void* user);

}  // namespace ui
