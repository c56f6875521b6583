#pragma once
// Helpers of the colour models shared with the tables built from them.

// One channel of HLSToRGB for a hue in degrees.
double HueToRGBValue(double m1, double m2, double hue);

// x x 255 as a channel: 0 below 0 (and for NaN), 255 above 255, else truncated.
unsigned char ClampChannel(double x);
