#!/usr/bin/python3
# The target line tracker computed from its written steps with numpy and scipy, independently of
# the library: regions are scipy.ndimage.label components (8-connected) instead of a cell walk.
#
# Input file (little-endian): int32 rows, cols, frames; float64 historyFrames, cellSize,
# frameTimeMs, multiOutput, maxDistance, lifetimeFrames, averageCount; then per frame float64
# frame, maximum, minimum, minEnergy and rows*cols map values (row-major).
# Output, per frame: "F frame clusters targets lines", one "C column row energy" per cluster,
# one "T id weight energy angle speed distance" per target.
import math
import sys

import numpy as np
from scipy import ndimage

DT = 0.128
EIGHT = np.ones((3, 3), dtype=int)


def round_half_away(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


class Kalman:
    def __init__(self, x, y):
        h = 0.5 * DT * DT
        self.F = np.array([[1, 0, DT, 0, h, 0], [0, 1, 0, DT, 0, h], [0, 0, 1, 0, DT, 0],
                           [0, 0, 0, 1, 0, DT], [0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 1]], dtype=float)
        self.H = np.zeros((2, 6))
        self.H[0, 0] = self.H[1, 1] = 1.0
        self.P = 0.1 * np.eye(6)
        self.Q = 0.02 * np.eye(6)
        self.R = 0.05 * np.eye(2)
        self.X = np.array([x, y, 0, 0, 0, 0], dtype=float)

    def update(self, x, y):
        xp = self.F @ self.X
        pp = self.F @ self.P @ self.F.T + self.Q
        innovation = np.array([x, y], dtype=float) - self.H @ xp
        s = self.H @ pp @ self.H.T + self.R
        k = pp @ self.H.T @ np.linalg.inv(s)
        self.X = xp + k @ innovation
        self.P = (np.eye(6) - k @ self.H) @ pp


class Point:
    pass


class Line:
    def __init__(self, ident, max_points, lifetime):
        self.id = ident
        self.weight = 0.0
        self.max_points = max_points
        self.lifetime = lifetime
        self.active = 0
        self.last_strong = -1
        self.points = []
        self.kalman = None
        self.vx = 0.0
        self.vy = 0.0

    def add_point(self, frame, energy, threshold, col, row, score):
        if not self.points:
            self.kalman = Kalman(col, row)
        else:
            self.kalman.update(col, row)
        p = Point()
        p.frame, p.score, p.energy, p.col, p.row = frame, score, energy, col, row
        p.fcol, p.frow = float(self.kalman.X[0]), float(self.kalman.X[1])
        p.pcol, p.prow = col + self.vx, row + self.vy
        if self.points and frame < self.points[-1].frame + self.max_points:
            last = self.points[-1]
            self.vx = (31 * self.vx + (col - last.col)) * 0.03125
            self.vy = (31 * self.vy + (row - last.row)) * 0.03125
        else:
            self.vx = self.vy = 0.0
        if energy > threshold:
            self.last_strong = frame
        if self.last_strong != -1 and frame < self.last_strong + self.max_points:
            self.active = 1
        self.points.append(p)
        if len(self.points) > self.max_points:
            del self.points[0]

    def similar(self, other, n):
        if len(self.points) < n or len(other.points) < n:
            return False
        for k in range(1, n + 1):
            a, b = self.points[-k], other.points[-k]
            if abs(a.col - b.col) > 1 or abs(a.row - b.row) > 1:
                return False
        return True


class Cluster:
    pass


class Tracker:
    def __init__(self, cfg):
        (self.history, self.cell, self.frame_ms, self.multi, self.max_dist, self.lifetime,
         self.average) = cfg
        self.history = int(self.history)
        self.multi = int(self.multi)
        self.lifetime = int(self.lifetime)
        self.average = int(self.average)
        self.lines = []
        self.next_id = 0

    def find_clusters(self, frame, m, mx, mn, threshold):
        rows, cols = m.shape
        level = np.zeros((rows, cols), dtype=int)
        candidate = np.zeros((rows, cols), dtype=bool)
        span = mx - mn
        if span > 0:
            with np.errstate(all="ignore"):
                q = np.trunc((m - mn) / (span * 0.00390625))
            candidate = q > 63
            level[candidate] = np.minimum(q[candidate], 255).astype(int)
        threshold = max(threshold * 0.5, mx * 0.5)
        # Each region keeps the cells at or above the middle of its own level range.
        labels, count = ndimage.label(level >= 1, structure=EIGHT)
        for k in range(1, count + 1):
            region = labels == k
            cut = (int(level[region].max()) + int(level[region].min())) // 2
            level[region & (level < cut)] = 0
        labels, _ = ndimage.label(level >= 1, structure=EIGHT)
        taken = np.zeros(labels.max() + 1, dtype=bool)
        clusters = []
        colgrid, rowgrid = np.meshgrid(np.arange(cols), np.arange(rows))
        for r, c in zip(*np.nonzero(candidate)):
            lab = labels[r, c]
            if level[r, c] <= 0 or taken[lab]:
                continue
            value = m[r, c]
            local, nearest = threshold, self.max_dist
            for line in self.lines:
                if not line.active or not line.points:
                    continue
                last = line.points[-1]
                if last.frame > frame or frame - last.frame > 2:
                    continue
                d = math.sqrt((c - last.fcol) ** 2 + (r - last.frow) ** 2) * self.cell
                if d < nearest:
                    local = min(last.energy * 0.5, local)
                    nearest = d
            if local <= 1.0:
                local = 1.0
            if value >= local or len(clusters) < 5:
                region = labels == lab
                taken[lab] = True
                cl = Cluster()
                cl.col, cl.row, cl.energy, cl.used = int(c), int(r), float(value), False
                top = m[region].max()
                sel = region & (m >= top - 2)
                w = m[sel] ** 2
                s = w.sum()
                centre_col = (colgrid[sel] * w).sum() / s if s > 0 else math.nan
                centre_row = (rowgrid[sel] * w).sum() / s if s > 0 else math.nan
                if math.isfinite(centre_col) and math.isfinite(centre_row):
                    cl.energy = float((m[sel] * w).sum() / s)
                    cl.col = round_half_away(centre_col)
                    cl.row = round_half_away(centre_row)
                clusters.append(cl)
            if len(clusters) > 10:
                break
        return clusters, threshold

    def extend(self, line, frame, threshold, clusters):
        best, best_score = None, 0.0
        last = line.points[-1]
        for cl in clusters:
            if cl.used:
                continue
            d = math.sqrt((last.pcol - cl.col) ** 2 + (last.prow - cl.row) ** 2) * self.cell
            if not d < self.max_dist:
                continue
            e = cl.energy
            score = e - (d / self.max_dist) * e * 0.4 - abs(e - last.energy) * 0.2
            if score > best_score:
                best, best_score = cl, score
        if best is not None:
            best.used = True
            line.add_point(frame, best.energy, threshold, best.col, best.row, best_score)

    def update(self, frame, m, mx, mn, min_energy):
        clusters, threshold = self.find_clusters(frame, m, mx, mn, min_energy)
        for line in self.lines:
            last = line.points[-1]
            if last.frame < frame and frame - last.frame <= self.history:
                self.extend(line, frame, threshold, clusters)
        for line in self.lines:
            if line.points[-1].frame != frame:
                self.extend(line, frame, threshold, clusters)
        for cl in clusters:
            for line in self.lines:
                if cl.used:
                    break
                if line.points[-1].frame != frame or len(line.points) < 2:
                    continue
                p = line.points[1]
                if math.sqrt((p.fcol - cl.col) ** 2 + (p.frow - cl.row) ** 2) * self.cell < self.max_dist:
                    cl.used = True
        for cl in clusters:
            if not cl.used:
                self.next_id += 1
                line = Line(self.next_id, self.history, self.lifetime)
                self.lines.append(line)
                line.add_point(frame, cl.energy, threshold, cl.col, cl.row, cl.energy)
        for line in self.lines:
            if line.points and frame - line.points[-1].frame > self.lifetime:
                line.points = []
                line.active = 0
            line.weight = 0.0
            if not line.active:
                continue
            total, previous = 0.0, frame
            for p in reversed(line.points):
                if p.frame < previous - 1 - line.max_points:
                    break
                total += p.score
                previous = p.frame
            line.weight = max(total, 0.0)
        if clusters:
            self.lines.sort(key=lambda ln: -ln.weight)
        self.lines = [ln for ln in self.lines if ln.points]
        i = 0
        while i < len(self.lines):
            j, dropped_first = i + 1, False
            while j < len(self.lines):
                a, b = self.lines[i], self.lines[j]
                if not a.similar(b, 3):
                    j += 1
                elif b.weight < a.weight:
                    del self.lines[j]
                else:
                    del self.lines[i]
                    dropped_first = True
                    break
            if not dropped_first:
                i += 1
        return clusters, self.targets(frame, m.shape[1])

    def targets(self, frame, cols):
        half = cols // 2
        out, counted = [], 0
        for line in self.lines:
            n = len(line.points)
            if not line.active or n < max(2, self.history):
                continue
            last, second = line.points[-1], line.points[-2]
            if second.frame < frame - 2:
                continue
            if any(line.similar(t[6], 2) for t in out):
                continue
            counted += 1
            if counted > 9:
                break
            if not self.multi and counted > 1:
                continue
            lat, dep = last.fcol - half, last.frow
            if self.average > 0:
                picked = [p for p in reversed(line.points) if p.frame >= frame - self.history // 2]
                picked = picked[:self.average]
                if picked:
                    lat = sum(p.fcol - half for p in picked) / len(picked)
                    dep = sum(p.frow for p in picked) / len(picked)
            elapsed = math.trunc((last.frame - second.frame) * self.frame_ms)
            moved = math.sqrt((lat - (second.fcol - half)) ** 2 + (dep - second.frow) ** 2)
            speed = moved * self.cell * 1000 / elapsed if elapsed >= 1 else 0.0
            out.append((line.id, line.weight, last.energy, math.pi / 2 - math.atan2(dep, lat), speed,
                        math.sqrt(lat * lat + dep * dep), line))
        return out


def main():
    data = open(sys.argv[1], "rb").read()
    rows, cols, frames = np.frombuffer(data, dtype="<i4", count=3)
    at = 12
    cfg = np.frombuffer(data, dtype="<f8", count=7, offset=at)
    at += 7 * 8
    tracker = Tracker([float(v) for v in cfg])
    out = []
    for _ in range(frames):
        head = np.frombuffer(data, dtype="<f8", count=4, offset=at)
        at += 4 * 8
        m = np.frombuffer(data, dtype="<f8", count=rows * cols, offset=at).reshape(rows, cols)
        at += rows * cols * 8
        frame = int(head[0])
        clusters, targets = tracker.update(frame, m, float(head[1]), float(head[2]), float(head[3]))
        out.append("F %d %d %d %d" % (frame, len(clusters), len(targets), len(tracker.lines)))
        for cl in clusters:
            out.append("C %d %d %r" % (cl.col, cl.row, cl.energy))
        for t in targets:
            out.append("T %d %r %r %r %r %r" % t[:6])
    print("\n".join(out))


if __name__ == "__main__":
    main()
