#!/usr/bin/python3
"""Vital-sign result records and waves, written from the record tables and the filter table.

Records (little-endian, no checksum):
  "1.0": AA 55, int16 distance (cm), int32 phase (1/10000 rad), int16 breath, int16 heart,
         int16 gate, uint32 extra word (18 bytes)
  "0.A"/"0.B": AA 55, int16 distance (cm), int32 phase, int16 breath, int16 heart (12 bytes)

usage:
  vital_sign_record_peer.py encode10 out.bin distance phase breath heart gate extra [...]
  vital_sign_record_peer.py encode0 out.bin distance phase breath heart [...]
  vital_sign_record_peer.py waves 0A|0B records.bin out.bin
      the breath and heart waves (300 doubles each, little-endian) after the last record:
      0A: phase wave of v * pi / (largest |v| so far), 0 while that is 0; 0B: v / 200; v = phase / 1000
"""
import math
import struct
import sys

import numpy as np
from scipy.signal import lfilter

BREATH_B = [1, 0, -2, 0, 1]
HEART_B = [1, 0, -3, 0, 3, 0, -1]
HEART_A = [1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548,
           -2.461193315803389, 0.385010362687355]
FILTERS = {
    "0A": (BREATH_B, [1, -3.545176149409333, 4.730382424030191, -2.823032327684235, 0.637854138346737],
           0.020533357026306),
    "0B": (BREATH_B, [1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526],
           0.0205),
}


def encode(out, fmt, fields, values):
    with open(out, "wb") as f:
        for i in range(0, len(values), fields):
            f.write(struct.pack(fmt, 0xAA, 0x55, *values[i:i + fields]))


def waves(kind, path, out):
    data = open(path, "rb").read()
    phases = [struct.unpack_from("<BBhihh", data, i)[3] for i in range(0, len(data) - 11, 12)]
    wave = [0.0] * 300
    largest = 0.0
    for p in phases:
        v = p / 1000.0
        if kind == "0A":
            largest = max(largest, abs(v))
            q = v * math.pi / largest if largest > 0 else 0.0
        else:
            q = v / 200
        wave = wave[1:] + [q]
    b, a, gain = FILTERS[kind]
    breath = lfilter(b, a, np.array(wave)) * gain
    heart = lfilter(HEART_B, HEART_A, np.array(wave)) * 0.0087
    with open(out, "wb") as f:
        f.write(struct.pack("<600d", *breath, *heart))


def main():
    mode = sys.argv[1]
    if mode == "encode10":
        encode(sys.argv[2], "<BBhihhhI", 6, [int(x, 0) for x in sys.argv[3:]])
    elif mode == "encode0":
        encode(sys.argv[2], "<BBhihh", 4, [int(x, 0) for x in sys.argv[3:]])
    elif mode == "waves":
        waves(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(2)


main()
