#pragma once
// The tests' own connections to the X server, beside the toolkit's. Xlib has one error handler
// for the whole process, and the toolkit's makes every error fatal; a window the test reads about
// may be gone by the time its request arrives (a menu, a tip, a window-manager frame), which is an
// answer for the reader, not a fault of the program under test.

#include <X11/Xlib.h>

// A new connection whose errors are dropped (the call that met one returns its failure); nullptr
// without a display.
Display* OpenReaderDisplay();
void CloseReaderDisplay(Display* display);
