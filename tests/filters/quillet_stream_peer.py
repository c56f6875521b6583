#!/usr/bin/python3
"""Writes the Quillet 1-D FFT stream of a set-up, from the packet layout alone.

Packet: header word (big-endian): 0xAA in bits 31..24, the channel field in bits 23..20, the
chirp index in bits 19..11 (old format) or bits 19..12 = chirp bits 7..0 and bit 11 = chirp
bit 8 (new format), count = bins + 1 in bits 10..0; then bins pairs of big-endian int16 I, Q;
a 16-bit big-endian sum of all I and Q values; a counter byte; the tailer tag 0x55.

usage: quillet_stream_peer.py out.bin new_format chip_type chip_count chirps bins frames first_counter
       quillet_stream_peer.py --check    (the documented header and checksum values)
"""
import struct
import sys

M32 = 0xFFFFFFFF


def sample(frame, chirp, rx, b, comp):
    # The generator's value rule: a mix of the coordinates, the high half of a 32-bit product.
    x = (frame * 1000003 + chirp * 7919 + rx * 104729 + b * 31 + comp * 15485863) & M32
    x = (x * 2654435761) & M32
    v = x >> 16
    return v - 0x10000 if v >= 0x8000 else v


def header(new_format, field, chirp, bins):
    chirp &= 0x1FF
    word = 0xAA << 24 | ((bins + 1) & 0x7FF)
    if new_format:
        return word | field << 20 | (chirp & 0xFF) << 12 | (chirp >> 8) << 11
    return word | field << 20 | chirp << 11


def packet(new_format, field, chirp, iq, counter):
    bins = len(iq) // 2
    body = struct.pack(">I", header(new_format, field, chirp, bins))
    body += struct.pack(">%dh" % len(iq), *iq)
    body += struct.pack(">HBB", sum(iq) & 0xFFFF, counter, 0x55)
    return body


def stream(new_format, chip_type, chip_count, chirps, bins, frames, first_counter):
    out = b""
    for frame in range(1, frames + 1):
        counter4 = (first_counter + frame - 1) & 0xF
        for chirp in range(chirps):
            for rx in range(2 * chip_count):
                chip = rx // 2
                iq = []
                for b in range(bins):
                    iq += [sample(frame, chirp, rx, b, 0), sample(frame, chirp, rx, b, 1)]
                if new_format:
                    field = 0x3 if rx % 2 == 0 else 0xB
                    counter = counter4 << 4 | chip
                else:
                    field = (3 if rx % 2 == 0 else 7) + (2 if chip == 1 else 0)
                    counter = chirp & 0xF if chip_type == 0 else counter4
                out += packet(new_format, field, chirp, iq, counter)
    return out


def check():
    assert header(False, 3, 5, 64) == 0xAA302841
    assert header(True, 0xB, 261, 64) == 0xAAB05841
    p = packet(False, 3, 5, [1000, -1000, 32767, 32767], 0)
    assert p[-4:-2] == b"\xff\xfe", p[-4:-2].hex()


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        check()
        sys.exit(0)
    args = [int(a) for a in sys.argv[2:]]
    with open(sys.argv[1], "wb") as f:
        f.write(stream(*args))
