#!/usr/bin/python3
"""Gesture, ABD and MTT result records, written from the record tables (unread bytes as 0).

  gesture: AA FF, uint16 sensor code (LE), float32 value (LE), 2 unread, 88 CC (12 bytes)
  abd:     AA, 3 unread, four waves of 37 uint16 (big-endian), status byte, 2 unread, 55 (304 bytes)
  mtt0:    AA FF, 2 unread, uint16 frame, 2 unread, int16 x, int16 y, uint16 numerator,
           uint16 denominator (LE), 2 unread, 55 CC (20 bytes)
  mtt1:    AA FF, uint16 n (LE), n targets of x, y, velocity as sign and magnitude (bit 15 set:
           not negative) and uint16 range scale (LE), 55 CC (6 + 8n bytes)

usage:
  result_record_peer.py gesture out.bin code value [code value ...]
  result_record_peer.py abd out.bin status first   (wave values first, first + 1, ... in order)
  result_record_peer.py mtt0 out.bin frame x y numerator denominator
  result_record_peer.py mtt1 out.bin x y velocity scale [x y velocity scale ...]
"""
import struct
import sys


def sign_magnitude(v):
    return (abs(v) & 0x7FFF) | (0x8000 if v >= 0 else 0)


def main():
    mode, out, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = b""
    if mode == "gesture":
        for i in range(0, len(args), 2):
            data += struct.pack("<BBHfBBBB", 0xAA, 0xFF, int(args[i], 0), float(args[i + 1]), 0, 0, 0x88, 0xCC)
    elif mode == "abd":
        status, first = int(args[0], 0), int(args[1], 0)
        waves = [(first + k) & 0xFFFF for k in range(4 * 37)]
        data = struct.pack(">B3x148HB2xB", 0xAA, *waves, status, 0x55)
    elif mode == "mtt0":
        frame, x, y, num, den = (int(a, 0) for a in args)
        data = struct.pack("<BB2xH2xhhHH2xBB", 0xAA, 0xFF, frame, x, y, num, den, 0x55, 0xCC)
    elif mode == "mtt1":
        values = [int(a, 0) for a in args]
        targets = [values[i:i + 4] for i in range(0, len(values), 4)]
        data = struct.pack("<BBH", 0xAA, 0xFF, len(targets))
        for x, y, v, scale in targets:
            data += struct.pack("<HHHH", sign_magnitude(x), sign_magnitude(y), sign_magnitude(v), scale)
        data += bytes([0x55, 0xCC])
    else:
        sys.exit(2)
    with open(out, "wb") as f:
        f.write(data)


main()
