#!/usr/bin/python3
"""Writes the streams of the range-Doppler, peak-list and VornV chirp formats from their tables.

Range-Doppler map packet: header word (big-endian) with 0xAA in bits 31..24; Quillet old format:
channel nibble in bits 23..20 (0x3 code 0, 0x7 code 1, 0xB code 3, 0xF code 7), index in bits
15..0, the count fixed at 1024; Quillet new format: bit 22 set and bit 23 = odd receive channel,
index bits 7..0 in bits 19..12 and bit 8 in bit 11, count + 1 in bits 10..0; VornV: receive
channel in bits 23..22, index in bits 19..12, count - 1 in bits 10..0. Then the window's values
row by row as big-endian int16 I, Q; a 16-bit sum of all I and Q; then 0x55 0x55 (old) or the
counter byte (frame counter << 4 | chip) and 0x55.

Peak packet: header 0xAA in bits 31..24; chip types 1..3: 2P + 1 in bits 10..0, records of 8
bytes (x, doppler, x, range, int32 energy), sum of doppler + range + both 16-bit energy halves;
chip type 0: chip in bits 19..16, 3P + 1 in bits 5..0, records of 12 bytes (doppler0, range0,
doppler1, range1, int32 energy0, int32 energy1), sum of the six 16-bit words; then the 16-bit
sum, a counter byte (chip in bits 1..0) and 0x55.

VornV chirp packet: header 0xAA in bits 31..24, receive channel in bits 23..22, kind (0 raw,
2 range FFT) in bits 21..20, chirp in bits 19..12, value count - 1 in bits 10..0 (raw: the
count of sample pairs); raw int16 samples or I, Q pairs; 16-bit sum; counter byte (frame
counter << 4 | Tx << 2); 0x55.

Layouts: one stream; byte-dealt (one stream per receive channel, a peak list on the stream of
its chip's first channel, dealt byte by byte, short streams padded with 0); MCU-wrapped (chunks
of a stream as "QZVH", length (16-bit little-endian), 0, stream, payload, "QZVT", round robin).

usage: range_doppler_stream_peer.py out.bin kind key=value ...   (kind: map, peak, chirps)
       range_doppler_stream_peer.py --check
"""
import struct
import sys

M32 = 0xFFFFFFFF


def sample(frame, chirp, rx, b, comp):
    # The generators' value rule: a mix of the coordinates, the high half of a 32-bit product.
    x = (frame * 1000003 + chirp * 7919 + rx * 104729 + b * 31 + comp * 15485863) & M32
    x = (x * 2654435761) & M32
    v = x >> 16
    return v - 0x10000 if v >= 0x8000 else v


def bits(value, low):
    return bin(value & ((1 << low) - 1)).count("1")


def map_header(fmt, rx, index, w):
    if fmt == "old":
        code = 3 if rx % 2 == 0 else 7
        return 0xAA << 24 | code_nibble_old(code) << 20 | (index & 0xFFFF)
    if fmt == "new":
        return (0xAA << 24 | 1 << 22 | (rx % 2) << 23 | (index & 0xFF) << 12 | ((index >> 8) & 1) << 11
                | ((w + 1) & 0x7FF))
    return 0xAA << 24 | (rx & 3) << 22 | (index & 0xFF) << 12 | ((w - 1) & 0x7FF)


def code_nibble_old(code):
    return {0: 0x3, 1: 0x7, 3: 0xB, 7: 0xF}[code]


def map_packet(fmt, rx, index, counter, chip, iq, one_stream_chip1=False):
    w = len(iq) // 2
    header = map_header(fmt, rx, index, w)
    if fmt == "old" and one_stream_chip1:
        header = 0xAA << 24 | code_nibble_old(rx % 2) << 20 | (index & 0xFFFF)
    body = struct.pack(">I", header) + struct.pack(">%dh" % len(iq), *iq)
    body += struct.pack(">H", sum(iq) & 0xFFFF)
    if fmt == "old":
        return body + b"\x55\x55"
    return body + struct.pack(">BB", (counter & 0xF) << 4 | chip, 0x55)


def map_streams(a):
    fmt, chips = a["format"], a["chips"]
    rows, cols = a["rows"], a["cols"]
    rxbits = [a["rx0"], a["rx1"], a["rx2"], a["rx3"]]
    if fmt == "vornv":
        rx_count = bits(rxbits[1], 2)
        counted = [rx for rx in range(rx_count) if rxbits[1] >> (rx % 2) & 1]
    else:
        counted = [rx for rx in range(2 * chips) if rxbits[rx // 2] >> (rx % 2) & 1]
    out = []
    for frame in range(1, a["frames"] + 1):
        seq = a["first"] + frame - 1
        for rx in counted:
            iq = []
            for i in range(rows):
                for j in range(cols):
                    iq += [sample(frame, i, rx, j, 0), sample(frame, i, rx, j, 1)]
            index = seq & (0xFFFF if fmt == "old" else 0x1FF)
            chip = min(rx // 2, 3)
            one_chip1 = a["layout"] == "one" and rx // 2 == 1
            out.append((rx, map_packet(fmt, rx, index, seq & 0xF, chip, iq, one_chip1)))
    return out


def peak_streams(a):
    short = 1 <= a["chiptype"] <= 3
    rxbits = [a["rx0"], a["rx1"], a["rx2"], a["rx3"]]
    out = []
    for frame in range(1, a["frames"] + 1):
        for chip in range(a["chips"]):
            if not rxbits[chip] & 1:
                continue
            records = b""
            total = 0
            for k in range(a["peaks"]):
                base = 50 + frame * 13 + k * 7 + chip * 3
                cell = []
                for r in range(2):
                    doppler = (frame * 3 + k * 5 + chip + r) % a["doppler"]
                    rng = (frame * 7 + k * 3 + chip * 2 + 2 * r) % a["cols"]
                    energy = 2 * (base + 100 * r) ** 2 + (k & 1)
                    cell.append((doppler, rng, energy))
                if short:
                    d, rg, e = cell[0]
                    rec = struct.pack(">BBBBi", 0, d, 0, rg, e)
                    total += d + rg + (e >> 16) + (e & 0xFFFF)
                else:
                    rec = struct.pack(">BBBBii", cell[0][0], cell[0][1], cell[1][0], cell[1][1], cell[0][2],
                                      cell[1][2])
                    total += sum(struct.unpack(">6H", rec))
                records += rec
            p = a["peaks"]
            if short:
                header = 0xAA << 24 | ((2 * p + 1) & 0x7FF)
            else:
                header = 0xAA << 24 | chip << 16 | ((3 * p + 1) & 0x3F)
            packet = struct.pack(">I", header) + records + struct.pack(">HBB", total & 0xFFFF, chip & 3, 0x55)
            out.append((2 * chip, packet))
    return out


def chirp_streams(a):
    raw = a["datatype"] == 0
    tx_rows = bits(a["tx1"], 3)
    rx_count = bits(a["rx1"], 2)
    slots = a["chirps"] // max(a["dsrate"], 1)
    bins = a["bins"]
    out = []
    for frame in range(1, a["frames"] + 1):
        counter = (a["first"] + frame - 1) & 0xF
        for slot in range(slots):
            for tx in range(tx_rows):
                for rx in range(rx_count):
                    if not a["rx1"] >> (rx % 2) & 1:
                        continue
                    values = []
                    for b in range(bins):
                        values.append(sample(frame, slot, rx + 4 * tx, b, 0))
                        if not raw:
                            values.append(sample(frame, slot, rx + 4 * tx, b, 1))
                    field = (bins // 2 if raw else bins) - 1
                    header = 0xAA << 24 | rx << 22 | (0 if raw else 2) << 20 | (slot & 0xFF) << 12 | (field & 0x7FF)
                    packet = struct.pack(">I", header) + struct.pack(">%dh" % len(values), *values)
                    packet += struct.pack(">HBB", sum(values) & 0xFFFF, counter << 4 | tx << 2, 0x55)
                    out.append((rx, packet))
    return out


def lay_out(packets, layout, stream_count, chunk):
    if layout == "one":
        return b"".join(p for _, p in packets)
    streams = [b""] * stream_count
    for s, p in packets:
        if s < stream_count:
            streams[s] += p
    if layout == "dealt":
        longest = max(len(s) for s in streams)
        out = bytearray()
        for j in range(longest):
            for s in streams:
                out.append(s[j] if j < len(s) else 0)
        return bytes(out)
    out = b""
    pos = [0] * stream_count
    while any(pos[i] < len(streams[i]) for i in range(stream_count)):
        for i in range(stream_count):
            if pos[i] >= len(streams[i]):
                continue
            piece = streams[i][pos[i]:pos[i] + chunk]
            out += b"QZVH" + struct.pack("<HBB", len(piece), 0, i) + piece + b"QZVT"
            pos[i] += len(piece)
    return out


def check():
    assert map_header("new", 1, 3, 512) == 0xAAC03201
    chirp = chirp_streams(dict(datatype=1, tx1=1, rx1=3, chirps=8, dsrate=1, bins=64, frames=1, first=1))
    header = struct.unpack(">I", [p for rx, p in chirp if rx == 1][5][:4])[0]
    assert header == 0xAA60503F, hex(header)
    raw = chirp_streams(dict(datatype=0, tx1=1, rx1=1, chirps=1, dsrate=1, bins=128, frames=1, first=1))
    assert len(raw[0][1]) == 264 and struct.unpack(">I", raw[0][1][:4])[0] & 0x7FF == 63
    rec = struct.pack(">BBBBi", 0, 3, 0, 5, 800)
    assert 3 + 5 + (800 >> 16) + (800 & 0xFFFF) == 0x0328 and int((800 / 2) ** 0.5) == 20 and len(rec) == 8


def main():
    if sys.argv[1] == "--check":
        check()
        return
    out_path, kind = sys.argv[1], sys.argv[2]
    a = {}
    for kv in sys.argv[3:]:
        key, value = kv.split("=")
        a[key] = value if key in ("format", "layout") else int(value)
    if kind == "map":
        packets = map_streams(a)
    elif kind == "peak":
        packets = peak_streams(a)
    else:
        packets = chirp_streams(a)
    data = lay_out(packets, a["layout"], min(2 * a["chips"], 4), a["chunk"])
    with open(out_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
