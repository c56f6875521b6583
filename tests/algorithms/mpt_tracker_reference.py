#!/usr/bin/env python3
"""Outside reference for the MPT tracker, written with numpy from the tracking steps' words and
the constant-acceleration Kalman step of the position filter.

Usage: mpt_tracker_reference.py [ignored]

Runs named and seeded scenes of cluster lists through the tracker and prints, per detection
period, the clusters given and everything the tracker holds afterwards:

  scene NAME W DISAPPEAR
  period K
  cluster ROW COLUMN
  track|candidate ID MROW MCOL MISSED FROW FCOL VROW VCOL AROW ACOL
  ids current|previous ID...
  next ID
  filters ID...
  end
"""
import math
import random

import numpy as np

# ---- Kalman position filter ------------------------------------------------------------------

DT = 0.128
HALF_DT2 = 0.5 * DT * DT


def transition():
    f = np.eye(6)
    for i in range(4):
        f[i, i + 2] = DT
    f[0, 4] = HALF_DT2
    f[1, 5] = HALF_DT2
    return f


class Kalman:
    F = transition()
    H = np.array([[1.0, 0, 0, 0, 0, 0], [0, 1.0, 0, 0, 0, 0]])
    Q = 0.02 * np.eye(6)
    R = 0.05 * np.eye(2)

    def __init__(self, x, y):
        self.x = np.array([x, y, 0.0, 0.0, 0.0, 0.0])
        self.p = 0.1 * np.eye(6)

    def update(self, x, y):
        f, h = self.F, self.H
        predicted = f @ self.x
        p_pred = f @ self.p @ f.T + self.Q
        innovation = np.array([x, y]) - h @ predicted
        s = h @ p_pred @ h.T + self.R
        gain = p_pred @ h.T @ np.linalg.inv(s)
        self.x = predicted + gain @ innovation
        self.p = (np.eye(6) - gain @ h) @ p_pred


# ---- map geometry ----------------------------------------------------------------------------

def tan_deg(d):
    return math.tan(math.radians(d))


TAN50, TAN60, TAN120, TAN130 = tan_deg(50), tan_deg(60), tan_deg(120), tan_deg(130)


class Geometry:
    def __init__(self, w):
        self.R = w
        self.H = math.ceil(math.sin(math.radians(60)) * w)
        self.c = int((2 * self.H + 1) * 0.5)
        self.r60 = math.floor(self.H / TAN60)
        self.r50 = math.floor(self.H / TAN50)

    def lo(self, v):
        return math.floor(self.c + v * TAN120)

    def li(self, v):
        return math.floor(self.c + v * TAN130)

    def ri(self, v):
        return math.ceil(self.c + v * TAN50)

    def ro(self, v):
        return math.ceil(self.c + v * TAN60)


# ---- tracker ---------------------------------------------------------------------------------

def record(v, h):
    return {"id": -1, "m": [float(v), float(h)], "missed": 0, "f": [float(v), float(h)],
            "vel": [0.0, 0.0], "acc": [-4.0, -4.0]}


def dist(a, b):
    dr = a["f"][0] - b["f"][0]
    dc = a["f"][1] - b["f"][1]
    return math.sqrt(dr * dr + dc * dc)


def classify(g, clusters):
    entries, interior = [], []
    R, H, r60, r50 = g.R, g.H, g.r60, g.r50
    for v, h in clusters:
        lo, li, ri, ro = g.lo(v), g.li(v), g.ri(v), g.ro(v)
        if R < r60:
            entry = (lo <= h <= li) or (ri <= h <= ro) or (li < h < ri and (v < 5 or v >= 60))
            inside = li < h < ri and 6 <= v <= 58
        elif R < r50:
            entry = ((0 <= v < r60 and ((lo <= h <= li) or (ri <= h <= ro)))
                     or (r60 <= v <= R and (0 <= h < li or ri <= h < 2 * H + 1 or v >= 60)))
            inside = 6 <= v <= 58 and li < h < ri
        else:
            entry = ((0 <= v <= r60 and (lo < h < li or ri < h < ro or (v < 5 and li < h < ri)))
                     or (r60 < v < r50 and (1 <= h < li or ri < h < 2 * H + 1))
                     or (r50 < v < R and (h < 6 or h > 106 or v >= 59)))
            inside = (5 < v < r50 and li < h < ri) or (r50 < v < 59 and 6 <= h <= 106)
        if entry:
            entries.append(record(v, h))
        elif inside:
            interior.append(record(v, h))
    return entries, interior


def leaving(g, v, h):
    if g.R >= g.r50 and v > g.r50:
        return v < 5 or v > 59 or h < 5 or h > 107
    if v < 5 or v > 59:
        return True
    c2 = (2 * g.H + 1) // 2
    d_left = abs(h - (c2 + v * TAN130)) / math.sqrt(TAN130 ** 2 + 1)
    d_right = abs(h - (c2 + v * TAN50)) / math.sqrt(TAN50 ** 2 + 1)
    if d_left < 15 and h < g.li(v):
        return True
    if d_right >= 15:
        return False
    return h > g.ri(v)


class Tracker:
    def __init__(self, w, disappear):
        self.g = Geometry(w)
        self.disappear = disappear
        self.tracks, self.candidates = [], []
        self.filters = {}
        self.current, self.previous = [], []
        self.next_id = 0
        self.detections = 0

    def confirm(self, interior, new_candidates, tracks):
        for rec in interior:
            if not self.candidates:
                new_candidates.append(dict(rec))
                continue
            for cand in self.candidates:
                if dist(cand, rec) < 15:
                    confirmed = dict(rec)
                    confirmed["id"] = self.next_id
                    self.next_id += 1
                    tracks.append(confirmed)
                    break
            else:
                new_candidates.append(dict(rec))

    def age(self, tracks):
        kept = []
        for t in tracks:
            t = dict(t)
            t["missed"] += 1
            t["m"] = list(t["f"])
            if leaving(self.g, t["f"][0], t["f"][1]) or t["missed"] > self.disappear:
                continue
            kept.append(t)
        return kept

    def associate(self, interior, new_candidates):
        tracks = self.tracks
        owner = [None] * len(interior)
        taken = [False] * len(tracks)
        if len(tracks) < len(interior):
            for ti, t in enumerate(tracks):
                best, choice = 10.0, None
                for ri, rec in enumerate(interior):
                    if owner[ri] is not None:
                        continue
                    d = dist(t, rec)
                    if d < best:
                        best, choice = d, ri
                if choice is not None:
                    owner[choice] = ti
                    taken[ti] = True
        else:
            for ri, rec in enumerate(interior):
                best, choice = 10.0, None
                for ti, t in enumerate(tracks):
                    if taken[ti]:
                        continue
                    d = dist(t, rec)
                    if d < best:
                        best, choice = d, ti
                if choice is not None:
                    owner[ri] = choice
                    taken[choice] = True
        new_tracks = []
        for ri, rec in enumerate(interior):
            if owner[ri] is not None:
                matched = dict(rec)
                matched["id"] = tracks[owner[ri]]["id"]
                matched["missed"] = 0
                new_tracks.append(matched)
        rest = [rec for ri, rec in enumerate(interior) if owner[ri] is None]
        self.confirm(rest, new_candidates, new_tracks)
        new_tracks += self.age([t for ti, t in enumerate(tracks) if not taken[ti]])
        self.tracks = new_tracks

    def kalman(self):
        if not self.tracks:
            self.current = []
            self.previous = []
            self.filters = {}
            return
        new_ids = [t["id"] for t in self.tracks if t["id"] not in self.current]
        self.current = [t["id"] for t in self.tracks]
        self.filters = {i: k for i, k in self.filters.items() if i in self.current}
        for t in self.tracks:
            if t["id"] in self.previous and t["id"] in self.filters:
                k = self.filters[t["id"]]
                k.update(t["m"][0], t["m"][1])
                t["f"] = [k.x[0], k.x[1]]
                t["vel"] = [k.x[2], k.x[3]]
                t["acc"] = [k.x[4], k.x[5]]
        for i in new_ids:
            t = next(t for t in self.tracks if t["id"] == i)
            self.filters[i] = Kalman(t["m"][0], t["m"][1])
            t["f"] = list(t["m"])
            t["vel"] = [0.0, 0.0]
            t["acc"] = [0.0, 0.0]
        self.previous = list(self.current)

    def period(self, clusters):
        self.detections += 1
        if self.detections == 1:
            self.candidates = [record(v, h) for v, h in clusters
                               if v * TAN120 + self.g.c < h < v * TAN60 + self.g.c]
        else:
            new_candidates = []
            if not clusters:
                self.tracks = self.age(self.tracks)
            else:
                entries, interior = classify(self.g, clusters)
                new_candidates = entries
                if interior and not self.tracks:
                    self.confirm(interior, new_candidates, self.tracks)
                elif not interior and self.tracks:
                    self.tracks = self.age(self.tracks)
                elif interior and self.tracks:
                    self.associate(interior, new_candidates)
            self.candidates = new_candidates
        self.kalman()


# ---- scenes ----------------------------------------------------------------------------------

def merge(*scenes):
    n = max(len(s) for s in scenes)
    return [sum((s[k] if k < len(s) else [] for s in scenes), []) for k in range(n)]


def scenes():
    out = []
    # One person walking away from row 10, column 59; the cluster on row 46 lies in no zone.
    w64 = [[(10 + k, 59)] for k in range(49)]
    out.append(("walk64", 64, 15, w64 + [[(59, 59)]] * 3 + [[]] * 17))
    # Two people crossing sideways on rows 8 cells apart.
    out.append(("crossing64", 64, 15,
                merge([[(20, 44 + 2 * k)] for k in range(13)], [[(28, 68 - 2 * k)] for k in range(13)])))
    # A still track, then a cluster exactly 10 cells away, then one 12 cells away.
    still = [[(20, 56)]] * 3
    out.append(("gate64", 64, 15, still + [[(30, 56)]] * 3 + [[(20, 56), (32, 56)]] * 3))
    # A still track lost for good: it survives 15 periods and goes at the 16th.
    out.append(("lost64", 64, 15, [[(30, 56)]] * 3 + [[]] * 18))
    # Border bands, the near end and the far end give candidates only.
    g = Geometry(64)
    band = [(20, (g.lo(20) + g.li(20)) // 2), (20, (g.ri(20) + g.ro(20)) // 2), (3, 56), (59, 56), (60, 30),
            (50, 3), (50, 110)]
    out.append(("borders64", 64, 15, [[(30, 56)]] * 2 + [[(30, 56)] + band] * 3))
    # A track that walks towards the right border and coasts out of the field of view.
    out.append(("leave64", 64, 15, [[(30, 60 + 3 * k)] for k in range(11)] + [[]] * 6))
    out.append(("leavefar64", 64, 15, [[(52, 40 + 4 * k)] for k in range(17)] + [[]] * 16))
    out.append(("walk32", 32, 15, [[(8 + k // 2, 28 + k // 3)] for k in range(30)] + [[]] * 17))
    out.append(("walk128", 128, 15, [[(10 + k, 111 - k // 2)] for k in range(60)] + [[]] * 17))
    # Seeded crowds: people walking about, some clutter, empty periods.
    for seed, w, disappear in ((1, 64, 15), (2, 32, 15), (3, 128, 15), (4, 64, 3), (5, 64, 0), (6, 128, 5)):
        out.append(("random%d_%d" % (seed, w), w, disappear, crowd(seed, w, 80)))
    return out


def crowd(seed, w, periods):
    rnd = random.Random(seed)
    g = Geometry(w)
    people = []
    lists = []
    for _ in range(periods):
        if rnd.random() < 0.15 and len(people) < 5:
            people.append([rnd.uniform(3, w - 3), rnd.uniform(g.c - g.H * 0.8, g.c + g.H * 0.8),
                           rnd.uniform(-1.5, 1.5), rnd.uniform(-2, 2)])
        clusters = []
        for p in people:
            p[0] += p[2] + rnd.uniform(-0.5, 0.5)
            p[1] += p[3] + rnd.uniform(-0.5, 0.5)
            if rnd.random() < 0.85 and 0 <= p[0] < w and 0 <= p[1] <= 2 * g.H:
                clusters.append((int(p[0]), int(p[1])))
        people = [p for p in people if 0 <= p[0] < w and 0 <= p[1] <= 2 * g.H and rnd.random() > 0.02]
        if rnd.random() < 0.3:
            clusters.append((rnd.randrange(w), rnd.randrange(2 * g.H + 1)))
        if rnd.random() < 0.1:
            clusters = []
        lists.append(clusters)
    return lists


def number(x):
    return repr(float(x))


def show(kind, r):
    return " ".join([kind, str(r["id"]), number(r["m"][0]), number(r["m"][1]), str(r["missed"]),
                     number(r["f"][0]), number(r["f"][1]), number(r["vel"][0]), number(r["vel"][1]),
                     number(r["acc"][0]), number(r["acc"][1])])


def main():
    lines = []
    for name, w, disappear, periods in scenes():
        tracker = Tracker(w, disappear)
        lines.append("scene %s %d %d" % (name, w, disappear))
        for k, clusters in enumerate(periods):
            tracker.period(clusters)
            lines.append("period %d" % (k + 1))
            lines += ["cluster %d %d" % c for c in clusters]
            lines += [show("track", t) for t in tracker.tracks]
            lines += [show("candidate", c) for c in tracker.candidates]
            lines.append(" ".join(["ids current"] + [str(i) for i in tracker.current]))
            lines.append(" ".join(["ids previous"] + [str(i) for i in tracker.previous]))
            lines.append("next %d" % tracker.next_id)
            lines.append(" ".join(["filters"] + [str(i) for i in sorted(tracker.filters)]))
            lines.append("end")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
