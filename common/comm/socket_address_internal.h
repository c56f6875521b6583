#pragma once
// The parts IsValidSocketAddrV4 reads, so that a connect uses exactly the address it validated.

// True for a valid address; parts receive the four values, hasEmptyPart whether one was empty.
bool ParseSocketAddrV4(const char* text, unsigned char parts[4], bool* hasEmptyPart);
