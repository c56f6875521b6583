#!/usr/bin/python3
"""Writes the Vorn, Sarvo and raw ADC streams of a set-up from their record layouts alone.

Vorn record: sync AA 55 BB 66 CC 77, two bytes 0, the chirp counter byte, the frame byte, the
chirp index (big-endian 16 bits); raw: per sample three big-endian int16 (channels 0..2);
FFT and map: the marker EE 99 FF AA, then 16-byte cells: I, Q of channels 0..2 (big-endian
int16), the Doppler bin (map) or 0x1234 (FFT), the range bin. The stream ends with a sync word
and ten zero bytes.
Sarvo packet: header word FF | rx << 22 | chip << 20 | chirp << 8 | frame (big-endian), per bin
a 4-byte word (FFT: I, Q; raw: the sample in bytes 0..1 little-endian or 2..3 big-endian, the
other half 0x5A5A), bytes 01 02 03, tag AA; several chips' streams dealt byte by byte.
Raw record: 7FFF x 4, 8001 x 4 (little-endian words), 16 bytes 0x11, the chirp index
(little-endian), 6 bytes 0x22, then per sample time one little-endian word per channel word
(0x5A5A where no sample is stored); each record padded with zeros to the chirp period's bytes,
one zero byte after the last.

usage: decoder_stream_peer.py vorn out data_type chirps bins frames range_start doppler_start
       decoder_stream_peer.py vornmap out.bin out.planes chirps bins frames   (expected planes too)
       decoder_stream_peer.py sarvo out data_type dsp chips chirps bins frames
       decoder_stream_peer.py raw out chip_type rx_bits chirps size rate offset frames
       decoder_stream_peer.py --check
"""
import struct
import sys

M32 = 0xFFFFFFFF
SYNC = bytes([0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77])
MARKER = bytes([0xEE, 0x99, 0xFF, 0xAA])


def sample(frame, chirp, rx, b, comp):
    # The generators' value rule: a mix of the coordinates, the high half of a 32-bit product.
    x = (frame * 1000003 + chirp * 7919 + rx * 104729 + b * 31 + comp * 15485863) & M32
    x = (x * 2654435761) & M32
    v = x >> 16
    return v - 0x10000 if v >= 0x8000 else v


def vorn_head(counter, frame, chirp):
    return SYNC + bytes([0, 0, counter & 0xFF, frame & 0xFF]) + struct.pack(">H", chirp)


def vorn(data_type, chirps, bins, frames, range_start, doppler_start):
    out = b""
    for f in range(1, frames + 1):
        if data_type == 6:
            rec = vorn_head(f, f, 0) + MARKER
            for v in range(chirps):
                for b in range(bins):
                    iq = [sample(f, v, k // 2, b, k % 2) for k in range(6)]
                    rec += struct.pack(">6hHH", *iq, v + doppler_start, b + range_start)
            out += rec
            continue
        for c in range(chirps):
            rec = vorn_head((f - 1) * chirps + c + 1, f, c)
            if data_type == 7:
                rec += MARKER
                for b in range(bins):
                    iq = [sample(f, c, k // 2, b, k % 2) for k in range(6)]
                    rec += struct.pack(">6hHH", *iq, 0x1234, b + range_start)
            else:
                for b in range(bins):
                    rec += struct.pack(">3h", *[sample(f, c, j, b, 0) for j in range(3)])
            out += rec
    return out + SYNC + bytes(10)


def vorn_map_planes(chirps, bins, frames):
    import numpy as np
    out = b""
    for f in range(1, frames + 1):
        for k in range(6):
            plane = np.array([[sample(f, v, k // 2, b, k % 2) for b in range(bins)] for v in range(chirps)],
                             dtype=np.int16)
            out += np.fft.fftshift(plane, axes=0).astype("<i2").tobytes()
    return out


def sarvo_header(rx, chip, chirp, frame):
    return 0xFF << 24 | (rx & 3) << 22 | (chip & 3) << 20 | (chirp & 0x3FF) << 8 | (frame & 0xFF)


def sarvo(data_type, dsp, chips, chirps, bins, frames):
    streams = [b""] * chips
    order = "<" if dsp == 0 else ">"
    for f in range(1, frames + 1):
        for c in range(chirps):
            for chip in range(chips):
                for rx in range(4):
                    column = chip * 4 + rx
                    p = struct.pack(">I", sarvo_header(rx, chip, c, f))
                    for b in range(bins):
                        i = sample(f, c, column, b, 0) & 0xFFFF
                        q = sample(f, c, column, b, 1) & 0xFFFF
                        if data_type == 7:
                            p += struct.pack(order + "HH", i, q)
                        else:
                            if data_type == 0:
                                i &= 0x0FFF
                            p += struct.pack("<HH", i, 0x5A5A) if dsp == 0 else struct.pack(">HH", 0x5A5A, i)
                    streams[chip] += p + bytes([1, 2, 3, 0xAA])
    if chips == 1:
        return streams[0]
    longest = max(len(s) for s in streams)
    return bytes(s[j] if j < len(s) else 0 for j in range(longest) for s in streams)


def raw(chip_type, rx_bits, chirps, size, rate, offset, frames):
    per_chip = 4 if chip_type == 4 else 3 if chip_type == 5 else 2
    real = chip_type in (5, 6)
    planes = []
    for k in range(per_chip):
        if rx_bits >> k & 1:
            planes += [2 * k] if real else [2 * k, 2 * k + 1]
    q, o = (1, 0) if real else (1, offset // max(rate, 1)) if 1 <= chip_type <= 3 else (max(rate, 1), offset)
    record = (q * size + o) * len(planes) * 2 + 40
    samples = 48 * (50e6 if chip_type in (4, 5) else 2.5e6) / 1e6
    if 1 <= chip_type <= 3 or real:
        samples /= max(rate, 1)
    spacing = max(int(samples * len(planes) * 2.0), record)
    out = b""
    for f in range(1, frames + 1):
        for c in range(chirps):
            rec = struct.pack("<8H", *([0x7FFF] * 4 + [0x8001] * 4)) + bytes([0x11] * 16)
            rec += struct.pack("<H", c) + bytes([0x22] * 6)
            for tau in range(q * size + o):
                stored = tau >= o and (tau - o) % q == 0
                for p in planes:
                    if not stored:
                        rec += struct.pack("<H", 0x5A5A)
                        continue
                    v = sample(f, c, p // 2, (tau - o) // q, p % 2) & 0xFFFF
                    rec += struct.pack("<H", v & 0x0FFF if real else v)
            out += rec + bytes(spacing - len(rec))
    return out + b"\0"


def check():
    assert sarvo_header(2, 1, 5, 7) == 0xFF900507
    # Chip type 0, Rx 0 and 1, 256 samples: 4 words per sample time.
    assert (1 * 256 + 0) * 4 * 2 + 40 == 2088
    one = raw(0, 3, 1, 256, 1, 0, 1)
    assert one.index(struct.pack("<H", 0x8001)) == 8


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "--check":
        check()
        sys.exit(0)
    if kind == "vornmap":
        chirps, bins, frames = (int(a) for a in sys.argv[4:7])
        with open(sys.argv[2], "wb") as f:
            f.write(vorn(6, chirps, bins, frames, 0, 0))
        with open(sys.argv[3], "wb") as f:
            f.write(vorn_map_planes(chirps, bins, frames))
        sys.exit(0)
    args = [int(a) for a in sys.argv[3:]]
    with open(sys.argv[2], "wb") as f:
        f.write({"vorn": vorn, "sarvo": sarvo, "raw": raw}[kind](*args))
