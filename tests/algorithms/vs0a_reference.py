#!/usr/bin/python3
# Host vital signs computed from the written rules, independently of the library: a breathing
# person as 50 ms chunks of int16 I/Q planes, and what the vital-sign filter reports for them.
#
# The argument names a file of key=value lines: one job, or several separated by lines "---"
# (one python start for many scenes), each job's printed lines ending with a line "---".
# mode=scene writes the chunks' planes to
# planes_out (chunk by chunk: I plane, then Q plane, int16 little-endian, chirp-major) and the
# reports to reports_out (float64 per chunk: gate, distance, phase, wave flag, 299 breath wave
# values, 299 heart wave values, rate distance, breath rate, heart rate, progress), and prints the
# trace lines one per line. mode=spectrum reads 299 magnitudes (key m) and prints the breath peak,
# breath estimate, the damped heart spectrum's bins 0..59 and the heart estimate.
import math
import os
import sys

import numpy as np
from scipy.signal import lfilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from peer_jobs import end_job, job_blocks  # noqa: E402

PI = 3.141592653589793
ROWS = 300
N = ROWS - 1

BREATH_WAVE = ([1, 0, -2, 0, 1], [1, -3.545176149409333, 4.730382424030191, -2.823032327684235, 0.637854138346737],
               0.020533357026306)
HEART_WAVE = ([1, 0, -3, 0, 3, 0, -1], [1, -4.663332797490738, 9.395291741059907, -10.474457166909653,
                                        6.821115558881548, -2.461193315803389, 0.385010362687355], 0.0087)
LOW_PASS = ([1, 4, 6, 4, 1], [1, -1.360886909083341, 1.077076648353222, -0.385433672539133, 0.059488647154421],
            0.0244)
W = [0.8, 0.82, 0.84, 0.86, 0.88, 0.9, 0.92, 0.94, 0.96, 0.98, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.98, 0.96, 0.94, 0.92,
     0.9, 0.88, 0.86, 0.84, 0.82, 0.8, 0.78, 0.76, 0.74, 0.72, 0.7, 0.69, 0.68, 0.66, 0.64, 0.62]


def B(k):
    return k * 0.06666666666666667 * 60


def hanning(n):
    if n < 3:
        return np.ones(n)
    k = np.arange(n)
    return 0.5 * (1 - np.cos(2 * PI * k / (n - 1)))


def phase_of(z):
    ok = (np.abs(z.real) > 1e-16) & (np.abs(z.imag) > 1e-16)
    return np.where(ok, np.arctan2(z.imag, z.real), 0.0)


def unwrap(p):
    # A step above pi takes one turn off everything after it, one below -pi adds one.
    d = p[1:] - p[:-1]
    k = np.concatenate(([0], np.cumsum((d < -PI).astype(int) - (d > PI).astype(int))))
    return p + 2 * PI * k


def motion_signal(phases, g, cols):
    s = np.zeros(N)
    for b in (g, g - 1, g + 1):
        b = min(max(b, 0), cols - 1)
        u = unwrap(phases[:, b])
        s += u[1:] - u[:-1]
    return s


def iir(table, x):
    b, a, gain = table
    return lfilter(b, a, x), gain


def breath_estimate(m):
    p = 1
    for k in range(2, 9):
        if m[k] > m[p]:
            p = k
    if m[9] > m[p]:
        p = 9
    left = p if p == 1 else p - 1
    return p, (m[p] * B(p) + m[left] * B(left) + m[p + 1] * B(p + 1)) / (m[p] + m[left] + m[p + 1])


def damp(m, p):
    h = m.copy()
    for c in (2 * p + 1, 3 * p + 1):
        h[c] *= 0.7
        for d in (-2, -1, 1, 2):
            h[c + d] *= 0.9
    for j in range(5):
        h[12 + j] *= 0.8 + 0.04 * j
    for j in range(8):
        h[25 + j] *= 0.84 + 0.02 * j
    return h


def heart_estimate(h):
    with np.errstate(divide="ignore", invalid="ignore"):
        e = [20 * np.log10(h[25 + k] * W[k]) + 20 * np.log10(h[13 + k // 2]) for k in range(36)]
        u = 0
        for k in range(1, 36):
            if e[k] > e[u]:
                u = k
        ks = [k for k in (u - 1, u, u + 1) if 0 <= k < 36]
        num = 0.0
        den = 0.0
        for k in ks:
            num += e[k] * B(25 + k)
            den += e[k]
        return float(0.5 * (np.float64(num) / np.float64(den)))


def trimmed(values):
    v = sorted(values)
    return sum(v[15:45]) / 30


def jumped(b):
    lo, hi = b[54:57], b[57:60]
    ml, mh = sum(lo) / 3, sum(hi) / 3
    sl = math.sqrt(sum((x - ml) ** 2 for x in lo) / 2)
    sh = math.sqrt(sum((x - mh) ** 2 for x in hi) / 2)
    return abs(b[56] - b[57]) > 15 and ml < 10 and mh > 20 and sl < 10 and sh < 10


def finite(v):
    return v is not None and math.isfinite(v)


class Filter:
    def __init__(self, c):
        self.c = c
        self.cols = c["outCols"]
        self.gmin, self.gmax = c["gateMin"], c["gateMax"]
        self.k = c["chirpsPerSecond"] // 20
        bandwidth = c["topFreq"] - c["idleFreq"]
        # Whole ramp sampled: resolution c / 2B x rawSampleSize / 1DFFTCalcSize.
        self.rr = 3e8 / (2 * bandwidth) * c["rawSamples"] / c["fftSize"]
        f = (c["idleFreq"] + c["topFreq"]) / 2
        self.scale = (3e8 / f) * 1000 / (c["antennaSpace"] * 2 * PI)
        self.s1 = np.zeros(self.cols, complex)
        self.s2 = np.zeros(self.cols, complex)
        self.mags = np.zeros((100, self.cols))
        self.phases = np.zeros((ROWS, self.cols))
        self.gates = [-1] * 5
        self.count = 0
        self.breaths = [15.0] * 60
        self.hearts = [70.0] * 60
        self.br = 0.0
        self.hr = 0.0
        self.traces = []

    def profile(self, i, q):
        c = self.c
        i = i.reshape(self.k, c["samples"]).astype(float)
        q = q.reshape(self.k, c["samples"]).astype(float)
        if c["dataType"] in (0, 5):
            n = min(c["rawSamples"], c["samples"])
            w = hanning(c["rawSamples"])[:n]
            row = (i[:, :n] * w).sum(axis=0) / self.k + 1j * (q[:, :n] * w).sum(axis=0) / self.k
            return np.fft.fft(row, c["fftSize"])
        prof = np.zeros(c["fftSize"], complex)
        n = min(self.cols, c["samples"], c["fftSize"])
        prof[:n] = i[:, :n].sum(axis=0) / self.k + 1j * q[:, :n].sum(axis=0) / self.k
        return prof

    def gate(self):
        return self.gates[4] if self.gates[4] != -1 else (self.gmin + self.gmax) // 2

    def chunk(self, i, q):
        a, b = self.c["alpha"], self.c["beta"]
        prof = self.profile(i, q)
        x = np.zeros(self.cols, complex)
        n = min(self.cols, len(prof))
        x[:n] = prof[:n]
        self.count += 1
        self.s1 = (1 - a) * x + a * self.s1
        y = x - self.s1
        self.s2 = (1 - b) * y + b * self.s2
        clean = y - self.s2
        self.mags = np.vstack([self.mags[1:], np.abs(clean)])
        self.phases = np.vstack([self.phases[1:], phase_of(x)])
        g = self.gate()
        rec = [g, (g + 1) * self.rr, self.phases[-1, g] * 180 / PI * self.scale * -1.5, 0.0] + [0.0] * (2 * N)
        s = None
        if self.count >= 300:
            s = motion_signal(self.phases, g, self.cols)
            bw, gain = iir(BREATH_WAVE, s)
            hw, hgain = iir(HEART_WAVE, s)
            rec[3] = 1.0
            rec[4:4 + N] = list(bw * gain)
            rec[4 + N:4 + 2 * N] = list(hw * hgain)
        if self.count % 20 == 0:
            if self.track():
                self.count = 0
            elif self.count >= 300:
                self.estimate(s)
        g = self.gate()
        progress = 100 if self.count >= 600 else self.count * 100 // 600
        return rec + [(g + 1) * self.rr, self.br, self.hr, float(progress)]

    def track(self):
        means = [self.mags[:, bin].sum() / 100 for bin in range(self.gmin, self.gmax + 1)]
        best = self.gmin
        for bin in range(self.gmin, self.gmax + 1):
            if means[bin - self.gmin] > means[best - self.gmin]:
                best = bin
        prev = self.gates[4]
        self.gates = self.gates[1:] + [best]
        if prev != -1 and abs(best - prev) > 4:
            self.traces.append("Human range change, from %d to %d..." % (prev, best))
            self.gates = [-1] * 5
            return True
        return False

    def estimate(self, s):
        if np.count_nonzero(np.abs(s) > 1.5) > 100:
            self.count = 0
            return
        y, gain = iir(LOW_PASS, s)
        z = hanning(N) * gain * y
        m = np.abs(np.fft.fft(z + 0j))
        with np.errstate(divide="ignore"):
            weak = not (math.log10(m[:60].max()) >= 0) if m[:60].max() > 0 else True
        if weak:
            self.count = 0
            return
        with np.errstate(divide="ignore", invalid="ignore"):
            p, breath = breath_estimate(m)
        if finite(breath):
            self.breaths = self.breaths[1:] + [breath]
        heart = heart_estimate(damp(m, p))
        if finite(heart):
            self.hearts = self.hearts[1:] + [heart]
        if self.count >= 600:
            self.br = trimmed(self.breaths)
            self.hr = trimmed(self.hearts)
            if jumped(self.breaths):
                self.count = 0
                self.traces.append("No Valid Breath")


def person_planes(c, n):
    """I and Q planes of chunk n (0-based) for the scene of c."""
    k = c["chirpsPerSecond"] // 20
    samples = c["samples"]
    t = (n * k + np.arange(k)) / c["chirpsPerSecond"]
    lam_mm = 3e8 / 60e9 * 1000
    bin_at = c["bin"]
    for start, to in c.get("moves", []):
        if n >= start:
            bin_at = to
    x = c["breathMm"] * np.sin(2 * PI * c["breath"] / 60 * t) + c["heartMm"] * np.sin(2 * PI * c["heart"] / 60 * t)
    phase = 4 * PI * x / lam_mm
    amp = np.zeros(samples)
    for b, a in ((bin_at - 1, 0.5), (bin_at, 1.0), (bin_at + 1, 0.5)):
        if 0 <= b < samples:
            amp[b] = a * c["amplitude"]
    if c["dataType"] in (0, 5):
        # Raw chirps whose spectrum holds the bins above: sum of tones at those bins.
        j = np.arange(samples)
        sig = np.zeros((k, samples), complex)
        for b in range(samples):
            if amp[b]:
                sig += amp[b] * np.exp(1j * (2 * PI * b * j / c["fftSize"] + phase[:, None]))
    else:
        sig = amp[None, :] * np.exp(1j * phase[:, None])
    return sig


def scene(c):
    rng = np.random.default_rng(c["seed"])
    f = Filter(c)
    planes = open(c["planes_out"], "wb")
    reports = open(c["reports_out"], "wb")
    k = c["chirpsPerSecond"] // 20
    for n in range(c["chunks"]):
        sig = person_planes(c, n)
        if c["noise"] > 0:
            sig = sig + rng.normal(0, c["noise"], sig.shape) + 1j * rng.normal(0, c["noise"], sig.shape)
        if c.get("quiet_from", -1) >= 0 and n >= c["quiet_from"]:
            sig = np.zeros_like(sig)
        i = np.clip(np.round(sig.real), -32768, 32767).astype("<i2").reshape(k * c["samples"])
        q = np.clip(np.round(sig.imag), -32768, 32767).astype("<i2").reshape(k * c["samples"])
        planes.write(i.tobytes())
        planes.write(q.tobytes())
        reports.write(np.array(f.chunk(i, q), "<f8").tobytes())
    for line in f.traces:
        print(line)


def spectrum(c):
    m = np.array(c["m"], float)
    with np.errstate(divide="ignore", invalid="ignore"):
        p, breath = breath_estimate(m)
    h = damp(m, p)
    out = [p, breath] + list(h[:60]) + [heart_estimate(h)]
    print(" ".join(repr(float(v)) for v in out))


def parse(lines):
    c = {}
    for line in lines:
        if "=" not in line:
            continue
        key, value = line.strip().split("=", 1)
        if key in ("planes_out", "reports_out", "mode"):
            c[key] = value
        elif key == "moves":
            c[key] = [tuple(int(v) for v in pair.split(":")) for pair in value.split(",") if pair]
        elif key == "m":
            c[key] = [float(v) for v in value.split()]
        else:
            c[key] = float(value) if any(ch in value for ch in ".en") else int(value)
    return c


if __name__ == "__main__":
    for block in job_blocks(sys.argv[1]):
        conf = parse(block)
        if conf["mode"] == "spectrum":
            spectrum(conf)
        else:
            scene(conf)
        end_job()
