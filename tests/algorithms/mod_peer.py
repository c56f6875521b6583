#!/usr/bin/python3
# The MOD filter's frame and the object detector computed from their written steps with numpy,
# independently of the library; the line tracker and the clutter recurrence come from their own
# peers beside this one.
#
# Input file: one JSON line of settings (see the keys read below), then per frame, for every
# virtual channel v, the I plane and the Q plane (int16 little-endian, rows x samples).
# Output, per frame: "F frame reported"; when reported and frame >= dumpFrom the matrices
# "M name v" + values (A, K, D, X as re im pairs; DB, MAX, MEAN, XY as real parts, XYI imaginary);
# "G frame range angle" for each gesture input; "O frame count" and one
# "R id rangeIndex range velocity angle reserved energy" per object.
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bg_cluster_peer import clutter  # noqa: E402
from line_tracker_peer import Tracker  # noqa: E402


def window(kind, n):
    if n <= 2 or kind not in (1, 2, 3):
        return np.ones(n)
    k = np.arange(n)
    m = n - 1.0
    if kind == 1:
        return 0.54 - 0.46 * np.cos(2 * math.pi * k / m)
    if kind == 2:
        return 0.5 * (1 - np.cos(2 * math.pi * k / m))
    return 0.42 - 0.5 * np.cos(2 * math.pi * k / m) + 0.08 * np.cos(4 * math.pi * k / m)


def smooth(m, s):
    # Box mean over s x s cells starting s // 2 before each cell, clipped at the edges.
    rows, cols = m.shape
    h = s // 2
    out = np.empty_like(m)
    for i in range(rows):
        r0, r1 = max(0, i - h), min(rows - 1, i - h + s - 1)
        block = m[r0:r1 + 1]
        for j in range(cols):
            c0, c1 = max(0, j - h), min(cols - 1, j - h + s - 1)
            out[i, j] = block[:, c0:c1 + 1].mean()
    return out


def round_half_away(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


class Detector:
    def __init__(self, c):
        self.c = c
        self.tx, self.rx = c["tx"], c["rx"]
        per_chip = 4 if c["chipType"] == 4 else (3 if c["chipType"] == 5 else 2)
        chips = min(max(c["chipCount"], 1), 4)
        self.mask = 0
        for t in range(self.tx):
            for j in range(self.rx):
                if j // per_chip < chips and (c["rxBits"][j // per_chip] >> (j % per_chip)) & 1:
                    self.mask |= 1 << ((t * self.rx + j) % 32)
        self.cols = c["outCols"]
        w = self.cols
        self.bound = None
        if c.get("bound") and len(c["bound"]) > 2:
            self.bound = [(min(max(p[0], 0), w), min(max(p[1] + w, 0), 2 * w)) for p in c["bound"]]
        self.decayed = np.zeros((w, 2 * w))
        self.background = np.zeros((w, 2 * w))
        self.n_avg = max(c["BGAccAvgCount"], 1)
        ft = c["frameTimeUS"]
        cfg = [max(8, round_half_away(500000 / ft)), c["rr"], ft / 1000, c["multi"], c["maxDistance"],
               round_half_away(10000000 / ft), 4]
        self.tracker = Tracker([float(v) for v in cfg])
        self.leading = -1
        self.display = []  # [line id, display id]
        self.next_display = 0
        s = c["radius"] / (2 * c["rr"])
        self.s = int(min(max(s, 3), 10))

    def enabled(self, k, count):
        return 0 <= k < count and (self.mask >> (k % 32)) & 1

    def inside(self, x, y):
        # Even-odd crossing; points on an edge count as inside.
        poly = self.bound
        n = len(poly)
        inside = False
        for i in range(n):
            (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
            if (x - x1) * (y2 - y1) == (y - y1) * (x2 - x1) and min(x1, x2) <= x <= max(x1, x2) and \
                    min(y1, y2) <= y <= max(y1, y2):
                return True
            if (y1 > y) != (y2 > y):
                xc = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
                if x < xc:
                    inside = not inside
        return inside

    def process(self, frame, xs, out, dump):
        c = self.c
        count = len(xs)
        db = [np.zeros(xs[0].shape) for _ in range(count)]
        mx = np.zeros(xs[0].shape)
        mean = np.zeros(xs[0].shape)
        enabled = 0
        for k in range(count):
            if not self.enabled(k, count):
                continue
            enabled += 1
            p = xs[k].real ** 2 + xs[k].imag ** 2
            with np.errstate(divide="ignore"):
                t = np.where(p > 1, 10 * np.log10(np.where(p > 1, p, 1)), 0.0)
            db[k] = t
            mx = np.maximum(mx, t)
            mean = mean + t
        if enabled:
            mean = mean / enabled
        h0, h1 = c["horz"]
        a = h0 if h0 > 0 and self.enabled(h0, count) else 0
        b = 0
        if count > 1:
            b = h1 if h1 >= 0 and self.enabled(h1, count) else (1 if self.enabled(1, count) else 0)
        m = (db[a] + db[b]) / 2
        cc = xs[a] * np.conj(xs[b])
        ang = np.where((np.abs(cc.real) > 1e-16) & (np.abs(cc.imag) > 1e-16), np.arctan2(cc.imag, cc.real), 0.0)
        strong = m > c["minEnergy"]
        energy = np.where(strong, m, 0.0)
        ang = np.where(strong, ang, 0.0) * c["phaseFactor"]
        w = self.cols
        xy = np.zeros((w, 2 * w))
        xyi = np.zeros((w, 2 * w))
        g0 = min(max(c["gateMin"], 0), w - 1)
        g1 = min(max(c["gateMax"], 0), w - 1)
        for r in range(energy.shape[0]):
            for l in range(g0, g1 + 1):
                e = energy[r, l]
                if e < c["minEnergy"]:
                    continue
                v = ang[r, l]
                y = int(min(max(round_half_away(l * math.cos(v)), 0), w - 1))
                x = int(min(max(w + round_half_away(l * math.sin(v)), 0), 2 * w - 1))
                if self.bound is not None and not self.inside(y, x):
                    continue
                if e > xy[y, x]:
                    xy[y, x] = e
                    xyi[y, x] = r
        if c["type"] == 1:
            self.decayed = np.where(xy > 1, 0.1 * self.decayed + 0.9 * xy, 0.9 * self.decayed)
            cur = self.decayed * (self.s * 0.5)
            cur = smooth(smooth(cur, self.s), self.s)
            n = self.n_avg
            self.background = ((n - 1) * self.background + cur) / n
            d = cur - self.background
            d[d < 1] = 0.0
            report_xy, report_xyi = d, np.zeros_like(d)
        else:
            report_xy, report_xyi = xy, xyi
        if dump:
            for k in range(count):
                out.append("M DB %d " % k + " ".join(repr(v) for v in db[k].ravel()))
            out.append("M MAX 0 " + " ".join(repr(v) for v in mx.ravel()))
            out.append("M MEAN 0 " + " ".join(repr(v) for v in mean.ravel()))
            out.append("M XY 0 " + " ".join(repr(v) for v in report_xy.ravel()))
            out.append("M XYI 0 " + " ".join(repr(v) for v in report_xyi.ravel()))
        objects = []
        rr, start = c["rr"], c["outStart"]
        if c["type"] == 1:
            _, targets = self.tracker.update(frame, report_xy, float(max(d.max(), 0.0)), float(d.min()),
                                             c["minEnergy"])
            if targets:
                rng, angle = rr * targets[0][5], targets[0][3]
                if targets[0][0] != self.leading:
                    self.leading = targets[0][0]
            else:
                rng, angle = -1.0, 0.0
            out.append("G %d %r %r" % (frame, rng, angle))
            for t in targets:
                dist = t[5] + start
                ids = [e[1] for e in self.display if e[0] == t[0]]
                if ids:
                    did = ids[0]
                else:
                    did = self.next_display
                    self.display.append([t[0], did])
                    self.next_display += 1
                objects.append((did if c["multi"] else 0, dist, rr * dist, t[4], t[3] * 180 / math.pi, 0.0, t[2]))
            alive = {line.id for line in self.tracker.lines}
            self.display = [e for e in self.display if e[0] in alive]
        elif c["type"] == 0:
            best, bc, bd = max(0.0, c["minEnergy"]), -1, -1
            for dd in range(max(c["gateMin"], 0), min(c["gateMax"], mx.shape[1] - 1) + 1):
                for r in range(mx.shape[0]):
                    if mx[r, dd] > best:
                        best, bc, bd = mx[r, dd], r, dd
            if bc >= 0:
                ri = bd + start
                a = ang[bc, bd]
                out.append("G %d %r %r" % (frame, ri * rr, a))
                objects.append((0, ri, ri * rr, (bc - mx.shape[0] // 2) * c["vr"], a * 180 / math.pi, 0.0, best))
        out.append("O %d %d" % (frame, len(objects)))
        for o in objects:
            out.append("R %d %r %r %r %r %r %r" % o)


def main():
    data = open(sys.argv[1], "rb").read()
    newline = data.index(b"\n")
    c = json.loads(data[:newline])
    at = newline + 1
    ch, rows, samples = c["tx"] * c["rx"], c["rows"], c["samples"]
    raw_n, fft_n, out_cols, start = c["rawSamples"], c["rangeSize"], c["outCols"], c["outStart"]
    dtype = c["dataType"]
    m = c["M"]
    rwin, dwin = window(c["rangeWin"], raw_n), window(c["dopplerWin"], m)
    cal = [complex(math.cos(p), math.sin(p)) for p in c["phaseCal"]]
    bgs = [np.zeros(out_cols, dtype=complex) for _ in range(ch)]
    s1 = [np.zeros(out_cols, dtype=complex) for _ in range(ch)]
    s2 = [np.zeros(out_cols, dtype=complex) for _ in range(ch)]
    counter = 0
    det = Detector(c)
    out = []
    for frame in range(1, c["frames"] + 1):
        planes = []
        for v in range(ch):
            iq = []
            for _ in range(2):
                p = np.frombuffer(data, dtype="<i2", count=rows * samples, offset=at).reshape(rows, samples)
                at += rows * samples * 2
                iq.append(p.astype(float))
            planes.append(iq[0] + 1j * iq[1])
        dump = frame >= c["dumpFrom"]
        if dtype in (3, 4, 6):
            xs = []
            for v in range(ch):
                d = np.zeros((rows, out_cols), dtype=complex)
                n = min(samples, out_cols)
                d[:, :n] = planes[v][:, :n]
                xs.append(d)
            out.append("F %d 1" % frame)
            if dump:
                for v in range(ch):
                    for name, mat in (("A", np.zeros_like(xs[v])), ("K", np.zeros_like(xs[v])), ("D", xs[v]),
                                      ("X", xs[v])):
                        out.append("M %s %d " % (name, v) + " ".join("%r %r" % (z.real, z.imag) for z in mat.ravel()))
            det.process(frame, xs, out, dump)
            continue
        fs = []
        for v in range(ch):
            if dtype in (0, 5):
                r = np.zeros((rows, max(raw_n, fft_n)), dtype=complex)
                n = min(raw_n, samples)
                r[:, :n] = planes[v][:, :n]
                r[:, :raw_n] *= rwin
                f = np.fft.fft(r[:, :fft_n], axis=1)
                if c["rangeScale"]:
                    f = f / (fft_n * 0.0625)
            else:
                f = np.zeros((rows, fft_n), dtype=complex)
                n = min(out_cols, samples, fft_n)
                f[:, :n] = planes[v][:, :n]
            if c["phaseCalEnable"]:
                f = f * cal[v]
            fs.append(f)
        first = start if dtype in (0, 5) else 0
        a_set = []
        for v in range(ch):
            a = np.zeros((rows, out_cols), dtype=complex)
            for col in range(out_cols):
                if 0 <= first + col < fs[v].shape[1]:
                    a[:, col] = fs[v][:, first + col]
            a_set.append(a)
        k_set = [a.copy() for a in a_set]
        if c["bgRemove"]:
            L = c["L"]
            for v in range(ch):
                if counter < L or c["bgUpdate"]:
                    mean = a_set[v][:m].mean(axis=0)
                    bgs[v] = bgs[v] * (1 - c["mix"]) + mean * c["mix"]
                k_set[v][:m] -= bgs[v]
            if counter < L:
                counter += 1
            ready = counter >= L
        if c["cluster"]:
            for v in range(ch):
                k_set[v] = clutter([k_set[v]], s1[v], s2[v], c["alpha"], c["beta"], m - 1, out_cols - 1)[0]
        if c["bgRemove"] and not ready:
            out.append("F %d 0" % frame)
            continue
        ds, xs = [], []
        for src, dst in ((a_set, ds), (k_set, xs)):
            for v in range(ch):
                # C is a copy of A, windowed where it stands; K is windowed in place (and
                # reported so).
                cm = src[v].copy() if src is a_set else src[v]
                cm[:m] *= dwin[:, None]
                spec = np.fft.fftshift(np.fft.fft(cm, axis=0), axes=0)
                if c["dopplerScale"]:
                    spec = spec / (m * 0.5)
                dst.append(spec)
        out.append("F %d 1" % frame)
        if dump:
            for v in range(ch):
                for name, mat in (("A", a_set[v]), ("K", k_set[v]), ("D", ds[v]), ("X", xs[v])):
                    out.append("M %s %d " % (name, v) + " ".join("%r %r" % (z.real, z.imag) for z in mat.ravel()))
        det.process(frame, xs, out, dump)
    print("\n".join(out))


if __name__ == "__main__":
    main()
