#!/usr/bin/python3
# The MPT filter's frame computed from its written steps with numpy, independently of the
# library: range spectra, moving-target indication, Doppler maps, peaks, the range-angle map,
# accumulation, detection, tracking, point cloud and objects. The detection steps and the
# tracker come from their own reference scripts beside this one.
#
# Input file: one JSON line of settings (keys read below), then per frame, for every virtual
# channel v = 0..7, the I plane and the Q plane (int16 little-endian, rows x samples).
# Output per frame: "P frame count" and one "p lateral forward range velocity angle energy" per
# point; on detection frames "C frame row col ..." (clusters) and "O frame count" with one
# "o id rangeIndex range velocity angle energy" per object.
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mod_peer import window  # noqa: E402
from mpt_core_reference import (clusters, cfar2d, half_width, normalised_energy,  # noqa: E402
                                range_angle_map, range_doppler_peaks, smooth3x3)
from mpt_tracker_reference import Tracker  # noqa: E402

CHANNELS = 8


def polygon_mask(points, rows, cols, offset):
    """1 inside or on the polygon (points clamped as the filter clamps them), 0 outside."""
    if not points or len(points) < 3:
        return None
    poly = [(min(max(p[0], 0), rows), min(max(p[1] + offset, 0), cols)) for p in points]
    mask = np.zeros((rows, cols), dtype=np.uint8)
    n = len(poly)
    for x in range(rows):
        for y in range(cols):
            inside, edge = False, False
            for i in range(n):
                (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
                if (x - x1) * (y2 - y1) == (y - y1) * (x2 - x1) and min(x1, x2) <= x <= max(x1, x2) and \
                        min(y1, y2) <= y <= max(y1, y2):
                    edge = True
                    break
                if (y1 > y) != (y2 > y):
                    if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                        inside = not inside
            mask[x, y] = 1 if edge or inside else 0
    return mask


def fmt(x):
    return repr(float(x))


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    head, _, body = data.partition(b"\n")
    c = json.loads(head)
    rows, samples, raw, size = c["rows"], c["samples"], c["rawSamples"], c["rangeSize"]
    w, rate, pfa = c["outCols"], max(c["rate"], 1), c["pfa"]
    detect_rate = max(c["detectRate"], 1)
    h = half_width(w)
    m_rows = c["M"]
    rwin = window(c["rangeWin"], raw)
    dwin = window(c["dopplerWin"], m_rows)
    mask = polygon_mask(c.get("bound"), w, 2 * h + 1, h)
    plane = rows * samples
    planes = np.frombuffer(body, dtype="<i2").reshape(-1, CHANNELS, 2, rows, samples)
    taken = min(raw, samples)
    state0 = np.zeros((CHANNELS, w), dtype=complex)
    state1 = np.zeros((CHANNELS, w), dtype=complex)
    state2 = np.zeros((CHANNELS, w), dtype=complex)
    tracker = Tracker(w, c["disappear"])
    counter = 1
    z = np.zeros((w, 2 * h + 1), dtype=complex)
    out = []
    assert plane * 2 * CHANNELS * len(planes) * 2 == len(body)
    for index, frame_planes in enumerate(planes):
        frame = index + 1
        x = np.zeros((CHANNELS, rows, w), dtype=complex)
        for v in range(CHANNELS):
            r = np.zeros((rows, max(raw, size)), dtype=complex)
            r[:, :taken] = frame_planes[v, 0, :, :taken] + 1j * frame_planes[v, 1, :, :taken].astype(float)
            r[:, :raw] *= rwin
            spectrum = np.fft.fft(r[:, :size], axis=1)
            if c["phaseCalEnable"]:
                phase = c["phaseCal"][v]
                spectrum = spectrum * complex(math.cos(phase), math.sin(phase))
            a = np.zeros((rows, w), dtype=complex)
            cols = min(w, size)
            a[:, :cols] = spectrum[:, :cols]
            # Moving-target indication over the rows that carry chirps (the first m_rows), state
            # kept per channel and range bin; the other rows stay 0.
            m = np.zeros_like(a)
            if c["mti"] != 0:
                alpha, beta = c["alpha"], c["beta"]
                for row in range(m_rows):
                    state1[v] = alpha * state1[v] + (1 - alpha) * a[row]
                    e = a[row] - state1[v]
                    state2[v] = beta * state2[v] + (1 - beta) * e
                    m[row] = e - state2[v]
            else:
                m[:m_rows] = a[:m_rows] - state0[v]
                total = np.zeros(w, dtype=complex)
                for row in range(m_rows):
                    total = total + a[row]
                state0[v] = total / m_rows
            m[:m_rows] *= dwin[:, None]
            x[v] = np.fft.fftshift(np.fft.fft(m, axis=0), axes=0)
        magnitude = np.zeros((rows, w))
        for v in range(CHANNELS):
            magnitude = magnitude + np.sqrt(x[v].real ** 2 + x[v].imag ** 2)
        magnitude = magnitude / CHANNELS
        peaks = range_doppler_peaks(magnitude, c["gateMin"], c["gateMax"], rate, pfa)
        p = range_angle_map(peaks, rate, x, h, w, mask, c["vr"])
        q = smooth3x3(p)

        if counter == 1:
            z = np.zeros_like(z)
        detection = counter == detect_rate
        if detection:
            counter = 1
            z = z + q
            found = clusters(cfar2d(normalised_energy(z), pfa))
            out.append("C %d " % frame + " ".join("%d %d" % cell for cell in found))
            tracker.period(found)
        else:
            counter += 1
            z = z + q

        points = []
        for row in range(w):
            for col in range(2 * h + 1):
                cell = p[row, col]
                if not cell.real >= 1:
                    continue
                lx, fy = col - h, row
                d = math.sqrt(lx * lx + fy * fy)
                if d < c["gateMin"] or d > c["gateMax"]:
                    continue
                points.append("p %d %d %s %s %s %s" % (lx + w, fy, fmt(d * c["cell"]), fmt(cell.imag),
                                                       fmt((math.pi / 2 - math.atan2(fy, lx)) * 180 / math.pi),
                                                       fmt(20 * math.log10(cell.real))))
        out.append("P %d %d" % (frame, len(points)))
        out += points
        if detection:
            objects = []
            for t in tracker.tracks:
                fwd, lat = t["f"][0], t["f"][1] - h
                d = math.sqrt(fwd * fwd + lat * lat)
                if not (c["gateMin"] <= d <= c["gateMax"]):
                    continue
                energy = 0.0
                zr, zc = int(t["f"][0]), int(t["f"][1])
                if t["f"][0] > -1 and t["f"][1] > -1 and zr < w and zc < 2 * h + 1 and z[zr, zc].real >= 1:
                    energy = 20 * math.log10(z[zr, zc].real)
                angle = -(math.pi / 2 - math.atan2(fwd, lat)) * 180 / math.pi
                objects.append("o %d %s %s 0.0 %s %s" % (t["id"], fmt(d), fmt(d * c["cell"]), fmt(angle),
                                                         fmt(energy)))
            out.append("O %d %d" % (frame, len(objects)))
            out += objects
    print("\n".join(out))


if __name__ == "__main__":
    main()
