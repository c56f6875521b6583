#!/usr/bin/env python3
"""Outside reference for the MPT detection core, computed with numpy from the written steps.

Usage: mpt_core_reference.py OUT

Builds seeded synthetic scenes (maps of several shapes, exponential background with planted
peaks, ridges and blobs; eight-channel range-Doppler cells with phase ramps) and writes, for
each, what every step gives: MTI outputs and states, range-Doppler peak lists, range-angle
maps, smoothed maps, normalised energies, CFAR masks and cluster lists.

Records in OUT, little-endian: int32 name length, name, int32 kind, then
  1 dense complex matrix: int32 rows, int32 cols, rows x cols (re, im) doubles
  2 sparse complex matrix: int32 rows, int32 cols, int32 count, count x (int32 index, re, im)
  3 cell list: int32 count, count x (int32 row, int32 column)
  4 numbers: int32 count, count doubles
  5 bytes: int32 count, count bytes
"""
import math
import struct
import sys
from collections import deque

import numpy as np

SHAPES = [(9, 9), (16, 32), (32, 64), (64, 113), (256, 445)]
RATES = [1, 2, 4]
PFAS = [0.01, 0.02, 0.1]
VELOCITY_RESOLUTION = 0.125
MTI_FRAMES = 3


# ---- the steps -------------------------------------------------------------------------------

def cfar_scale(pfa):
    return 56 * (pfa ** (-1 / 56) - 1)


def reference_sums(values):
    """Sum of the 9 x 9 window without its inner 5 x 5 for every cell 4 inside the map, the
    56 cells added one offset after another in row-major order."""
    rows, cols = values.shape
    total = np.zeros((rows - 8, cols - 8))
    for dr in range(-4, 5):
        for dc in range(-4, 5):
            if abs(dr) <= 2 and abs(dc) <= 2:
                continue
            total = total + values[4 + dr:rows - 4 + dr, 4 + dc:cols - 4 + dc]
    return total


def cfar_hits(values, pfa):
    rows, cols = values.shape
    hits = np.zeros((rows, cols), dtype=bool)
    if rows <= 8 or cols <= 8:
        return hits
    inner = values[4:rows - 4, 4:cols - 4]
    hits[4:rows - 4, 4:cols - 4] = inner > cfar_scale(pfa) * reference_sums(values) / 56
    return hits


def round_half_away(x):
    whole = math.floor(abs(x))
    if abs(x) - whole >= 0.5:
        whole += 1
    return int(math.copysign(whole, x))


def range_doppler_peaks(magnitude, gate_min, gate_max, rate, pfa):
    rate = max(rate, 1)
    re = magnitude.real
    hits = cfar_hits(re, pfa)
    columns = np.arange(re.shape[1])
    hits[:, (columns < gate_min) | (columns > gate_max)] = False
    per_column = {}
    total = 0.0
    count = 0
    for i, c in zip(*np.nonzero(hits)):
        value = float(re[i, c])
        column = int(c)
        if rate != 1:
            left, right = float(re[i, c - 1]), float(re[i, c + 1])
            if not (value > left and value > right):
                continue
            column = round_half_away(rate * (c + 0.5 * (left - right) / (left - 2 * value + right)))
        per_column.setdefault(int(c), []).append((int(i), column, value))
        total += value
        count += 1
    mean = total / count if count else 0.0
    peaks = []
    for c in sorted(per_column):
        ranked = sorted(per_column[c], key=lambda p: -p[2])  # stable: equal values keep row order
        for row, column, value in ranked[:5]:
            if value > mean and (row, column) not in peaks:
                peaks.append((row, column))
    return peaks


def channel_angle(samples):
    padded = np.zeros(64, dtype=complex)
    padded[:8] = samples
    spectrum = np.fft.fftshift(np.fft.fft(padded))
    b = int(np.argmax(np.abs(spectrum)))
    return math.asin(2 * (32 - b) / 64 / 1.1)


def half_width(forward_cells):
    return math.ceil(math.sin(60 * math.pi / 180) * forward_cells)


def range_angle_map(peaks, rate, x, h, w, mask, velocity_resolution=VELOCITY_RESOLUTION):
    rate = max(rate, 1)
    doppler_rows = x.shape[1]
    p = np.zeros((w, 2 * h + 1), dtype=complex)
    for g, k in peaks:
        b = k // rate
        samples = x[:, g, b]
        a = channel_angle(samples)
        f = int(math.cos(a) * k)
        lateral = int(math.sin(a) * k)
        if f < w and -h < lateral < h:
            column = lateral + h
            value = 0.0
            for s in samples:
                value += abs(s)
            if (mask is None or mask[f, column] == 1) and value > p[f, column].real:
                p[f, column] = complex(value, (g - doppler_rows // 2) * velocity_resolution)
    return p


def smooth3x3(p):
    rows, cols = p.shape
    padded = np.zeros((rows + 2, cols + 2), dtype=complex)
    padded[1:-1, 1:-1] = p
    re = np.zeros((rows, cols))
    im = np.zeros((rows, cols))
    for dr in range(3):
        for dc in range(3):
            window = padded[dr:dr + rows, dc:dc + cols]
            re = re + window.real
            im = im + window.imag
    q = np.empty((rows, cols), dtype=complex)
    q.real = re / 9
    q.imag = im / 9
    return q


def normalised_energy(z):
    peak = z.real.max()
    y_re = (z.real + 1) / (peak + 1) + 1
    power = y_re * y_re + z.imag * z.imag
    return np.where(power >= 1, 10 * np.log10(np.maximum(power, 1.0)), 0.0)


def cfar2d(energy, pfa):
    return cfar_hits(energy, pfa) & (energy > 2)


def clusters(detected):
    rows, cols = detected.shape
    seen = np.zeros((rows, cols), dtype=bool)
    found = []
    for r in range(rows):
        for c in range(cols):
            if not detected[r, c] or seen[r, c]:
                continue
            seen[r, c] = True
            queue = deque([(r, c)])
            cells = []
            while queue:
                cr, cc = queue.popleft()
                cells.append((cr, cc))
                for nr, nc in ((cr - 1, cc), (cr + 1, cc), (cr, cc - 1), (cr, cc + 1)):
                    if 0 <= nr < rows and 0 <= nc < cols and detected[nr, nc] and not seen[nr, nc]:
                        seen[nr, nc] = True
                        queue.append((nr, nc))
            if len(cells) > 3:
                found.append((sum(p[0] for p in cells) // len(cells), sum(p[1] for p in cells) // len(cells)))
    return found


def mti(frames, kind, alpha, beta):
    """frames: (re, im) pairs of 8 x rows x cols arrays; returns the last frame's output and
    the three states."""
    channels, rows, cols = frames[0][0].shape
    s0 = [np.zeros((channels, cols)), np.zeros((channels, cols))]
    s1 = [np.zeros((channels, cols)), np.zeros((channels, cols))]
    s2 = [np.zeros((channels, cols)), np.zeros((channels, cols))]
    out = None
    for a in frames:
        out = [np.zeros((channels, rows, cols)), np.zeros((channels, rows, cols))]
        if kind != 0:
            for r in range(rows):
                for part in (0, 1):
                    x = a[part][:, r, :]
                    s1[part] = alpha * s1[part] + (1 - alpha) * x
                    e = x - s1[part]
                    s2[part] = beta * s2[part] + (1 - beta) * e
                    out[part][:, r, :] = e - s2[part]
        else:
            for part in (0, 1):
                out[part] = a[part] - s0[part][:, None, :]
                total = np.zeros((channels, cols))
                for r in range(rows):
                    total = total + a[part][:, r, :]
                s0[part] = total / rows
    return out, s0, s1, s2


def mti_frame(rows, cols, frame):
    """The same integer pattern the C++ side builds, exact in doubles."""
    j, r, c = np.meshgrid(np.arange(8), np.arange(rows), np.arange(cols), indexing="ij")
    re = (((j + 1) * (r + 3) * (c + 5) * (frame + 7)) % 1009 - 504) / 8.0
    im = ((j * 31 + r * 17 + c * 11 + frame * 5) % 997 - 498) / 16.0
    return re, im


# ---- scenes ----------------------------------------------------------------------------------

def plant_scene(rng, rows, cols, scale, amplitude):
    """Exponential background with single peaks, ridges along a row or a column, and blobs."""
    m = rng.exponential(scale, size=(rows, cols))
    for _ in range(max(1, rows * cols // 300)):
        m[rng.integers(rows), rng.integers(cols)] += amplitude * rng.uniform(0.5, 3)
    for _ in range(max(1, (rows + cols) // 60)):
        if rng.random() < 0.5:
            r = rng.integers(rows)
            c0 = rng.integers(cols)
            m[r, c0:c0 + rng.integers(3, 12)] += amplitude * rng.uniform(0.5, 2)
        else:
            c = rng.integers(cols)
            r0 = rng.integers(rows)
            m[r0:r0 + rng.integers(3, 12), c] += amplitude * rng.uniform(0.5, 2)
    rr, cc = np.mgrid[0:rows, 0:cols]
    for _ in range(max(1, rows * cols // 800)):
        r, c = rng.uniform(0, rows), rng.uniform(0, cols)
        sigma = rng.uniform(0.8, 3)
        m += amplitude * rng.uniform(1, 4) * np.exp(-((rr - r) ** 2 + (cc - c) ** 2) / (2 * sigma ** 2))
    return m


def channels_for(rng, magnitude):
    """Eight channels whose cells carry the map's magnitude with a phase ramp across channels."""
    rows, cols = magnitude.shape
    step = rng.integers(-31, 32, size=(rows, cols))
    start = rng.uniform(0, 2 * np.pi, size=(rows, cols))
    x = np.empty((8, rows, cols), dtype=complex)
    for j in range(8):
        x[j] = magnitude * np.exp(1j * (start + 2 * np.pi * step * j / 64))
    x += 0.05 * (rng.standard_normal(x.shape) + 1j * rng.standard_normal(x.shape))
    return x


# ---- output ----------------------------------------------------------------------------------

class Writer:
    def __init__(self, stream):
        self.stream = stream

    def _head(self, name, kind):
        data = name.encode()
        self.stream.write(struct.pack("<i", len(data)) + data + struct.pack("<i", kind))

    def dense(self, name, m):
        m = np.ascontiguousarray(m, dtype=complex)
        self._head(name, 1)
        self.stream.write(struct.pack("<ii", *m.shape))
        self.stream.write(m.astype("<c16").tobytes())

    def sparse(self, name, m):
        m = np.asarray(m, dtype=complex)
        flat = m.ravel()
        index = np.nonzero(flat)[0]
        self._head(name, 2)
        self.stream.write(struct.pack("<iii", m.shape[0], m.shape[1], len(index)))
        record = np.zeros(len(index), dtype=[("i", "<i4"), ("re", "<f8"), ("im", "<f8")])
        record["i"], record["re"], record["im"] = index, flat[index].real, flat[index].imag
        self.stream.write(record.tobytes())

    def cells(self, name, cells):
        self._head(name, 3)
        self.stream.write(struct.pack("<i", len(cells)))
        for r, c in cells:
            self.stream.write(struct.pack("<ii", r, c))

    def numbers(self, name, values):
        self._head(name, 4)
        self.stream.write(struct.pack("<i", len(values)) + struct.pack("<%dd" % len(values), *values))

    def bytes_(self, name, values):
        data = np.asarray(values, dtype=np.uint8).tobytes()
        self._head(name, 5)
        self.stream.write(struct.pack("<i", len(data)) + data)


def write_shape(out, s, rows, cols):
    rng = np.random.default_rng(1000 + s)
    prefix = "shape%d/" % s
    w = cols
    h = half_width(w)
    out.numbers(prefix + "geometry", [rows, cols, h])

    for kind, alpha, beta in ((0, 0.95, 0.9), (1, 0.95, 0.9), (1, 0.5, 0.75)):
        frames = [mti_frame(rows, cols, f) for f in range(MTI_FRAMES)]
        last, s0, s1, s2 = mti(frames, kind, alpha, beta)
        name = prefix + "mti%d_%g_%g/" % (kind, alpha, beta)
        for j in (0, 7):
            out.dense(name + "M%d" % j, last[0][j] + 1j * last[1][j])
        out.dense(name + "state0", s0[0] + 1j * s0[1])
        out.dense(name + "state1", s1[0] + 1j * s1[1])
        out.dense(name + "state2", s2[0] + 1j * s2[1])

    magnitude = plant_scene(rng, rows, cols, 1.0, 12.0)
    x = channels_for(rng, magnitude)
    out.dense(prefix + "magnitude", magnitude)
    for j in range(8):
        out.dense(prefix + "X%d" % j, x[j])
    mask = (rng.random((w, 2 * h + 1)) > 0.3).astype(np.uint8)
    out.bytes_(prefix + "mask", mask.ravel())

    z = plant_scene(rng, rows, cols, 50.0, 800.0) + 1j * rng.normal(0, 0.1, size=(rows, cols))
    out.dense(prefix + "Z", z)
    energy = normalised_energy(z)
    out.dense(prefix + "E", energy)

    half_full = rng.random((rows, cols)) < 0.5
    out.bytes_(prefix + "halfmask", half_full.ravel())
    out.cells(prefix + "halfmask_clusters", clusters(half_full))

    gates = [(cols // 4, 3 * cols // 4), (4, cols - 5), (-10, cols + 10)]
    for i, rate in enumerate(RATES):
        pfa = PFAS[(i + s) % 3]
        gate_min, gate_max = gates[(i + 2 * s) % 3]
        use_mask = (i + s) % 2 == 1
        name = prefix + "case%d/" % i
        out.numbers(name + "params", [rate, pfa, gate_min, gate_max, 1 if use_mask else 0])
        peaks = range_doppler_peaks(magnitude, gate_min, gate_max, rate, pfa)
        out.cells(name + "peaks", peaks)
        p = range_angle_map(peaks, rate, x, h, w, mask if use_mask else None)
        out.sparse(name + "P", p)
        out.sparse(name + "Q", smooth3x3(p))
        detected = cfar2d(energy, pfa)
        out.sparse(name + "D", detected.astype(complex))
        out.cells(name + "clusters", clusters(detected))


def main():
    with open(sys.argv[1], "wb") as stream:
        out = Writer(stream)
        out.numbers("shapes", [len(SHAPES)])
        for s, (rows, cols) in enumerate(SHAPES):
            write_shape(out, s, rows, cols)


if __name__ == "__main__":
    main()
