#!/usr/bin/python3
# The single-object tracker and the MTT filter's chunk steps computed from their written steps
# with numpy (cells projected with python's math functions, as the C library computes them),
# independently of the library.
#
# Input file: one JSON line of settings, then little-endian data.
#   "mode": "tracker": per chunk a float64 cross-product matrix (rows x cols, re im pairs); a
#       report follows chunk k when k is a multiple of "reportEvery".
#       Output: "C chunk range velocity" per chunk; per report
#       "R chunk x y angle range velocity rowStart rowEnd colStart colEnd" and
#       "H x y angle range velocity ..." (the 8 history records, oldest first).
#   "mode": "filter": per chunk the four int16 planes I0 Q0 I1 Q1 (calc x samples).
#       Output: "K chunk tracked" per chunk; per report "O chunk count" and one
#       "B id rangeIndex range velocity angle reserved energy" per record.
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bg_cluster_peer import clutter  # noqa: E402

MAP_ROWS, MAP_COLS, HISTORY = 200, 140, 8


def box_mean(m, a, b):
    # Mean over b rows (i - b//2 .. i - b//2 + b - 1) and a columns likewise, cells outside the
    # matrix left out; each window summed in row order.
    rows, cols = m.shape
    total = np.zeros((rows, cols))
    count = np.zeros((rows, cols))
    for dr in range(-(b // 2), -(b // 2) + b):
        for dc in range(-(a // 2), -(a // 2) + a):
            r0, r1 = max(0, -dr), min(rows, rows - dr)
            c0, c1 = max(0, -dc), min(cols, cols - dc)
            if r0 >= r1 or c0 >= c1:
                continue
            total[r0:r1, c0:c1] += m[r0 + dr:r1 + dr, c0 + dc:c1 + dc]
            count[r0:r1, c0:c1] += 1
    return total / count


def peak_centroid(m, r0, r1, c0, c1):
    # The strongest cell of the window (first in row order on ties) and the centroid of the
    # cells around it, weighted by value (divided by the distance from 2 to 4 cells away).
    rows, cols = m.shape
    r0, c0 = max(r0, 0), max(c0, 0)
    if rows == 0 or cols == 0:
        return c0 - 1.0, r0 - 1.0, 0.0
    r1 = rows - 1 if r1 < 0 else min(r1, rows - 1)
    c1 = cols - 1 if c1 < 0 else min(c1, cols - 1)
    r0, c0 = min(r0, rows - 1), min(c0, cols - 1)
    if r0 > r1 or c0 > c1:
        return c0 - 1.0, r0 - 1.0, 0.0
    win = m[r0:r1 + 1, c0:c1 + 1]
    k = int(np.argmax(win))
    pr, pc = divmod(k, win.shape[1])
    peak = float(win[pr, pc])
    sw = sr = sc = 0.0
    for i in range(max(0, pr - 9), min(r1 - r0 + 1, pr + 10)):
        for j in range(max(0, pc - 9), min(c1 - c0 + 1, pc + 10)):
            d = abs(i - pr) + abs(j - pc)
            w = float(win[i, j]) if d <= 1 else (float(win[i, j]) / d if d <= 4 else 0.0)
            sw += w
            sr += i * w
            sc += j * w
    if math.trunc(sw) != 0:
        return c0 + sc / sw, r0 + sr / sw, peak
    return c0 - 1.0, r0 - 1.0, peak


class Kalman:
    def __init__(self):
        self.q, self.r, self.p, self.x = 0.0001, 0.0005, 1.0, 0.0001

    def update(self, z):
        k = self.p / (self.p + self.r)
        self.p = self.p - k * self.p + self.q
        self.x = self.x + k * (z - self.x)
        return self.x


def inside(poly, x, y):
    # Even-odd crossing; a point on a side counts as inside.
    n = len(poly)
    result = False
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (x - x1) * (y2 - y1) == (y - y1) * (x2 - x1) and min(x1, x2) <= x <= max(x1, x2) and \
                min(y1, y2) <= y <= max(y1, y2):
            return True
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                result = not result
    return result


class Tracker:
    def __init__(self, wave, rr, vr, bound):
        self.wave, self.rr, self.vr = wave, rr, vr
        self.map = np.zeros((MAP_ROWS, MAP_COLS))
        self.mask = None
        if bound and len(bound) > 2:
            poly = [(min(max(x, 0), MAP_ROWS), min(max(y + MAP_COLS // 2, 0), MAP_COLS)) for x, y in bound]
            self.mask = np.array([[inside(poly, r, c) for c in range(MAP_COLS)] for r in range(MAP_ROWS)])
        self.hist = [np.zeros((MAP_ROWS, MAP_COLS)) for _ in range(4)]
        self.window = [0, MAP_ROWS, 0, MAP_COLS]
        self.range, self.velocity = 0.0, 0.0
        self.krow, self.kcol = Kalman(), Kalman()
        self.rx, self.ry, self.rv = [0.0] * 4, [0.0] * 4, [0.0] * 4
        self.results = [(0.0,) * 5 for _ in range(HISTORY)]

    def process(self, x, first=0):
        # first: the range bin of column 0 (the gate's start); ranges and map cells count from
        # the sensor.
        rows, cols = x.shape
        if rows == 0 or cols == 0:
            self.range, self.velocity = -1.0, 0.0
            return
        s = box_mean(np.abs(x), 3, 3)
        n = box_mean(s, 1, 10)
        d = s - 2.5 * n
        d[d < 0] = 0.0
        col, row, value = peak_centroid(d, 0, -1, 0, -1)
        if value > 50000:
            rng = (col + first) * self.rr - 0.09
            vel = (row - rows * 0.5) * self.vr - 0
            if self.range > 0:
                vel = 0.2 * vel + 0.8 * self.velocity
                rng = 0.8 * self.range + 0.2 * rng
            self.range, self.velocity = rng, vel
        else:
            self.range, self.velocity = -1.0, 0.0
        near = 0.5 / self.rr
        ratio = 0.95 / math.tan(1.2217304763960306)
        sel = np.zeros_like(d, dtype=bool)
        sel[4:rows - 4, 2:cols - 2] = True
        for i, k in zip(*np.nonzero(sel & (d > 0))):
            i, k = int(i), int(k)
            v = float(d[i, k])
            w = (i - rows * 0.5) / rows * 4.6
            turn = complex(math.cos(w), math.sin(w))
            z = complex(x[i, k]) * turn / abs(turn)
            c = k + first
            p = math.atan2(z.imag, z.real) if abs(z.real) > 1e-16 and abs(z.imag) > 1e-16 else 0.0
            a = math.asin(min(max(p * self.wave * 0.5 / math.pi / 0.00625, -1.0), 1.0))
            if not (abs(a) < 1.4660765716752366 or c < near):
                continue
            dd = math.trunc(math.cos(a) * c + 0.5) - 2
            ll = math.trunc(math.sin(a) * c + MAP_ROWS // 2 + 0.5) - 2
            if ll != MAP_ROWS // 2:
                off = ll - MAP_ROWS // 2
                if math.sqrt(dd * dd + off * off) >= near and dd / abs(off) <= ratio:
                    continue
            r = min(max(MAP_ROWS - ll - 1, 0), MAP_ROWS - 1)
            cc = min(max(dd, 0), MAP_COLS - 1)
            if self.mask is None or self.mask[r, cc]:
                self.map[r, cc] += v

    def locate(self):
        m = self.map.copy()
        for r, c in zip(*np.nonzero(m)):
            m[r, c] = math.log10(m[r, c] + 1)
        m = box_mean(m, 5, 5)
        score = 2 * m + self.hist[0] + self.hist[1] + self.hist[2] + self.hist[3]
        w = self.window
        col, row, value = peak_centroid(score, w[0], w[1] - 1, w[2], w[3] - 1)
        if value > 1.0:
            row, col = self.krow.update(row), self.kcol.update(col)
            cr, cc = math.trunc(row + 0.5), math.trunc(col + 0.5)
            self.window = [max(0, cr - 6), min(MAP_ROWS, cr + 7), max(0, cc - 6), min(MAP_COLS, cc + 7)]
        else:
            self.window = [max(0, w[0] - 2), min(MAP_ROWS, w[1] + 2), max(0, w[2] - 2), min(MAP_COLS, w[3] + 2)]
        self.hist = self.hist[1:] + [m]
        return row, col, value

    def report(self):
        row, col, value = self.locate()
        rng, vel = self.range, self.velocity
        self.rx, self.ry, self.rv = self.rx[1:], self.ry[1:], self.rv[1:]
        x, y, angle = 0.0, -1.0, 0.0
        if value > 1.0:
            self.rv.append(1.0)
            self.rx.append((row - MAP_ROWS * 0.5) * self.rr)
            self.ry.append(col * self.rr)
            if math.trunc(self.rv[0] + self.rv[1] + self.rv[2] + self.rv[3]) == 4:
                x = (self.rx[0] + self.rx[1] + self.rx[2] + self.rx[3]) / 4
                y = (self.ry[0] + self.ry[1] + self.ry[2] + self.ry[3]) / 4
                angle = 0.0 if y < 0.12 and abs(x) < 0.12 else math.atan(x / y)
        else:
            self.rv.append(0.0)
            self.rx.append(0.0)
            self.ry.append(0.0)
        if rng < 0 and y >= 0:
            rng = math.sqrt(x * x + y * y)
        self.results = self.results[1:] + [(x, y, angle, rng, vel) if y >= 0 else (0.0,) * 5]
        self.map[:] = 0.0
        return x, y, angle, rng, vel


def window(kind, n):
    if n < 3 or kind not in (1, 2, 3):
        return np.ones(n)
    k = np.arange(n)
    m = n - 1.0
    if kind == 1:
        return 0.54 - 0.46 * np.cos(2 * math.pi * k / m)
    if kind == 2:
        return 0.5 * (1 - np.cos(2 * math.pi * k / m))
    return 0.42 - 0.5 * np.cos(2 * math.pi * k / m) + 0.08 * np.cos(4 * math.pi * k / m)


def run_tracker(c, data, at, out):
    t = Tracker(c["wave"], c["rr"], c["vr"], c.get("bound"))
    rows, cols = c["rows"], c["cols"]
    for chunk in range(1, c["chunks"] + 1):
        v = np.frombuffer(data, dtype="<f8", count=rows * cols * 2, offset=at)
        at += rows * cols * 16
        t.process((v[0::2] + 1j * v[1::2]).reshape(rows, cols))
        out.append("C %d %r %r" % (chunk, t.range, t.velocity))
        if chunk % c["reportEvery"] == 0:
            x, y, angle, rng, vel = t.report()
            out.append("R %d %r %r %r %r %r %d %d %d %d" % ((chunk, x, y, angle, rng, vel) + tuple(t.window)))
            out.append("H " + " ".join(repr(v) for rec in t.results for v in rec))


def gate(start, end, n):
    # The column range as the matrix normalises it; None when it holds no column.
    if n <= 0:
        return None
    start = min(max(start, 0), n - 1)
    end = n - 1 if end < 0 else min(max(end, 0), n - 1)
    return (start, end) if start <= end else None


def run_filter(c, data, at, out):
    calc, samples = c["calc"], c["samples"]
    raw_n, fft_n, out_cols, dtype = c["rawSamples"], c["rangeSize"], c["outCols"], c["dataType"]
    ds = max(c["DSRate"], 1)
    L = max(calc // ds if dtype in (0, 1, 2, 5, 7) else calc, 1)
    n = max(calc // ds if c["chipType"] == 6 else calc // (c["tx"] * ds), 1)
    rwin, dwin = window(c["rangeWin"], raw_n), window(c["dopplerWin"], L)
    cal = [complex(math.cos(p), math.sin(p)) for p in c["phaseCal"]]
    weight = np.array([(i + 50) ** 3.5 for i in range(min(fft_n, c["gateCount"]))])
    scale = complex(7.54709580222772e-11, 6.560590289905074e-11)
    bg = [np.zeros(out_cols, dtype=complex) for _ in range(2)]
    s1 = [np.zeros(out_cols, dtype=complex) for _ in range(2)]
    s2 = [np.zeros(out_cols, dtype=complex) for _ in range(2)]
    mean = [np.zeros((calc, out_cols), dtype=complex) for _ in range(2)]
    learned = 0
    # The learn limit rounds halves away from zero; the report period is at least one chunk.
    g = c["BGStaticTimeMS"] * 1000 / c["frameTimeUS"] if c["bgRemove"] else 0.0
    G = int(math.copysign(math.floor(abs(g) + 0.5), g))
    period = max((c["chirpsPerSecond"] // calc) // 16, 1)
    t = Tracker(c["wave"], c["rr"], c["vr"], c.get("bound"))
    for chunk in range(1, c["chunks"] + 1):
        planes = []
        for _ in range(4):
            planes.append(np.frombuffer(data, dtype="<i2", count=calc * samples, offset=at)
                          .reshape(calc, samples).astype(float))
            at += calc * samples * 2
        if dtype not in (0, 1, 2, 5, 7):
            out.append("K %d 0" % chunk)
            continue
        gated = []
        for rx in range(2):
            iq = planes[2 * rx] + 1j * planes[2 * rx + 1]
            if dtype in (0, 5):
                r = np.zeros((calc, max(raw_n, fft_n)), dtype=complex)
                k = min(raw_n, samples)
                r[:, :k] = iq[:, :k] * rwin[:k]
                f = np.fft.fft(r[:, :fft_n], axis=1)
                if c["rangeScale"]:
                    f = f / (fft_n * 0.0625)
            else:
                f = np.zeros((calc, fft_n), dtype=complex)
                k = min(out_cols, samples, fft_n)
                f[:, :k] = iq[:, :k]
            if c["phaseCalEnable"]:
                f = f * cal[rx]
            # A gain per range bin, on every chirp row.
            f[:, :len(weight)] *= weight
            a = np.zeros((calc, out_cols), dtype=complex)
            k = min(out_cols, fft_n)
            a[:, :k] = f[:, :k]
            gated.append(a)
        if c["bgRemove"]:
            for rx in range(2):
                if learned < G or c["bgUpdate"]:
                    bg[rx] = (1 - c["mix"]) * bg[rx] + c["mix"] * gated[rx][:n].mean(axis=0)
                gated[rx][:n] -= bg[rx]
            if learned < G:
                learned += 1
        if c["cluster"]:
            for rx in range(2):
                gated[rx] = clutter([gated[rx]], s1[rx], s2[rx], c["alpha"], c["beta"], n - 1, out_cols - 1)[0]
        if c["bgRemove"] and learned < G:
            out.append("K %d 0" % chunk)
            continue
        spectra = []
        for rx in range(2):
            g = gated[rx]
            g[:L] *= dwin[:, None]
            d = np.fft.fftshift(np.fft.fft(g, axis=0), axes=0) / L
            mean[rx] = 0.9 * mean[rx] + 0.1 * d
            spectra.append(d - mean[rx])
        cross = np.conj(spectra[1]) * spectra[0] * scale
        span = gate(c["gateMin"], c["gateMax"], out_cols)
        if span:
            t.process(cross[:, span[0]:span[1] + 1], span[0])
        else:
            t.process(np.zeros((calc, 0), dtype=complex))
        out.append("K %d 1" % chunk)
        # Without a listener (before listenFrom) the map keeps accumulating.
        if chunk % period != 0 or chunk < c.get("listenFrom", 0):
            continue
        x, y, angle, rng, vel = t.report()
        records = []
        if y > 0:
            kept = [r for r in t.results if r[1] > 0]
            mr = sum(r[3] for r in kept) / len(kept)
            ma = sum(r[2] for r in kept) / len(kept)
            records.append((0, mr / c["rr"], mr, 0.0, ma * 180 / math.pi, 0.0, 0.0))
        out.append("O %d %d" % (chunk, len(records)))
        for rec in records:
            out.append("B %d %r %r %r %r %r %r" % rec)


def main():
    data = open(sys.argv[1], "rb").read()
    newline = data.index(b"\n")
    c = json.loads(data[:newline])
    out = []
    if c["mode"] == "tracker":
        run_tracker(c, data, newline + 1, out)
    else:
        run_filter(c, data, newline + 1, out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
