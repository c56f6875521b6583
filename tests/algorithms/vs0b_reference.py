#!/usr/bin/python3
# Two-receiver host vital signs computed from the written rules, independently of the library:
# a breathing person seen by two receivers as 50 ms chunks of int16 planes, and what the
# vital-sign filter reports for them.
#
# The argument names a file of key=value lines: one job, or several separated by lines "---"
# (one python start for many jobs), each job's printed lines ending with a line "---".
# mode=scene writes the chunks' planes to
# planes_out (chunk by chunk: receiver 0 I, receiver 0 Q, receiver 1 I, receiver 1 Q, int16
# little-endian, chirp-major), the per-chunk reports to reports_out (float64: gate, distance,
# phase, 300 breath wave values, 300 heart wave values), the per-second rate reports to
# rates_out (float64: distance, breath, heart, progress) and prints the trace lines, one per line.
# mode=estimate reads four 300-value waves (keys breath0, breath1, low0, low1) and prints the
# breath product (150), the low-pass product (150), the breath peak, the breath estimate and
# the heart estimate.
import math
import os
import sys

import numpy as np
from scipy.signal import lfilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from peer_jobs import end_job, job_blocks  # noqa: E402

PI = 3.141592653589793
ROWS = 300
BINS = 150

BREATH_WAVE = ([1, 0, -2, 0, 1], [1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526],
               0.0205)
HEART_WAVE = ([1, 0, -3, 0, 3, 0, -1], [1, -4.663332797490738, 9.395291741059907, -10.474457166909653,
                                        6.821115558881548, -2.461193315803389, 0.385010362687355], 0.0087)
LOW_PASS = ([1, 4, 6, 4, 1], [1, -0.547124978450359, 0.580792048866654, -0.121100564980978, 0.023598391099603],
            0.058510306033433)


def A(k):
    return k * 0.06666666666666667 * 60


def hanning(n):
    k = np.arange(n)
    return 0.5 * (1 - np.cos(2 * PI * k / (n - 1)))


def phase_of(z):
    if abs(z.real) > 1e-16 and abs(z.imag) > 1e-16:
        return math.atan2(z.imag, z.real)
    return 0.0


def iir(table, x):
    b, a, gain = table
    return lfilter(b, a, x) * gain


def spectrum(values):
    return np.abs(np.fft.fft(np.asarray(values, float) * hanning(ROWS) + 0j))


def weighted(weights, bins):
    num = sum(w * A(b) for w, b in zip(weights, bins))
    den = sum(weights)
    if not (math.isfinite(num) and math.isfinite(den)) or den == 0:
        return float("nan")
    return num / den


def scale_harmonic(h, harmonic, p, factor):
    for b in range(harmonic * p - 2, harmonic * p + 2):
        if 0 <= b < BINS:
            h[b] *= factor


def estimates(b0, b1, l0, l1):
    """Breath product, low-pass product, breath peak, breath and heart estimate."""
    pb = spectrum(b0)[:BINS] * spectrum(b1)[:BINS]
    pl = spectrum(l0)[:BINS] * spectrum(l1)[:BINS]
    p = 1
    for k in range(2, 11):
        if pb[k] > pb[p]:
            p = k
    breath = weighted([pb[p], pb[p - 1], pb[p + 1]], [p, p - 1, p + 1])
    h = pl.copy()
    for harmonic in (2, 3):
        scale_harmonic(h, harmonic, p, 0.7)
    for harmonic in range(2, 15 // p + 1):
        scale_harmonic(h, harmonic, p, 0.3)
    for j, f in enumerate([0.8, 0.82, 0.84, 0.86, 0.88]):
        h[11 + j] *= f
    for j, f in enumerate([0.80, 0.81, 0.82, 0.83, 0.84, 0.85, 0.86, 0.87]):
        h[24 + j] *= f
    with np.errstate(divide="ignore", invalid="ignore"):
        F = [20 * math.log10(h[12 + j]) if h[12 + j] > 0 else -math.inf for j in range(18)]
        for harmonic in range(int(24.0 / p + 0.5), 30 // p + 1):
            scale_harmonic(h, harmonic, p, 0.7)
        G = [20 * math.log10(h[24 + k]) if h[24 + k] > 0 else -math.inf for k in range(36)]
    D = [F[k // 2] + G[k] for k in range(36)]
    u = 0
    for k in range(1, 36):
        if D[k] > D[u]:
            u = k
    ks = [k for k in (u - 1, u, u + 1) if 0 <= k < 36]
    heart = 0.5 * weighted([D[k] for k in ks], [24 + k for k in ks])
    return pb, pl, p, breath, heart


class Filter:
    def __init__(self, c):
        self.c = c
        self.K = c["chirpsPerSecond"] // 20
        self.G = c["rangeGateCount"]
        self.gmin, self.gmax = c["gateMin"], c["gateMax"]
        self.cols = c["outCols"]
        bandwidth = c["topFreq"] - c["idleFreq"]
        # Whole ramp sampled: c / 2B x rawSampleSize / 1DFFTCalcSize.
        self.rr = 3e8 / (2 * bandwidth) * c["rawSamples"] / c["fftSize"]
        f = (c["idleFreq"] + c["topFreq"]) / 2
        self.scale = (3e8 / f) * 1000 / (c["antennaSpace"] * 2 * PI)
        self.chunk = [np.zeros((self.K, self.G), complex) for _ in range(2)]
        self.energy = np.zeros(self.G)
        self.pos = 0.0
        self.ridx = [0] * 100
        self.prev = None
        self.hist = [np.zeros((ROWS, self.cols)) for _ in range(2)]
        self.bgcount = 0
        self.learn = c["chirpsPerSecond"] * c["BGStaticTimeMS"] // 1000
        self.bg = [np.zeros(self.G, complex) for _ in range(2)]
        self.counter = 0
        self.seconds = 0
        self.be = [15.0] * 60
        self.bo = [15.0] * 60
        self.he = [70.0] * 60
        self.ho = [70.0] * 60
        self.traces = []
        self.rates = []
        if c["dataType"] in (0, 5):
            self.win = hanning(c["rawSamples"])

    def profiles(self, planes, r):
        c = self.c
        out = []
        for rx in (0, 1):
            i = planes[2 * rx][r].astype(float)
            q = planes[2 * rx + 1][r].astype(float)
            if c["dataType"] in (0, 5):
                n = min(c["rawSamples"], c["samples"])
                row = np.zeros(max(c["rawSamples"], c["fftSize"]), complex)
                row[:n] = (i[:n] + 1j * q[:n]) * self.win[:n]
                f = np.fft.fft(row[:c["fftSize"]], c["fftSize"])
                # 1DFFTScaleEnable: scaled as the sensor's own range FFT.
                if c.get("rangeScale", 0):
                    f = f / (c["fftSize"] * 0.0625)
                out.append(f)
            else:
                p = np.zeros(c["fftSize"], complex)
                n = min(self.G, c["samples"], c["fftSize"])
                p[:n] = i[:n] + 1j * q[:n]
                out.append(p)
        return out

    def chirp(self, planes, r):
        c = self.c
        prof = self.profiles(planes, r)
        n = min(self.G, c["fftSize"])
        for rx in (0, 1):
            self.chunk[rx][r, :] = 0
            self.chunk[rx][r, :n] = prof[rx][:n]
        if c["BGRemoveEnable"]:
            for rx in (0, 1):
                m = self.chunk[rx].mean(axis=0)
                if self.bgcount < self.learn:
                    self.bg[rx] = (1 - c["BGMixCoef"]) * self.bg[rx] + c["BGMixCoef"] * m
                elif c["BGUpdateEnable"]:
                    self.bg[rx] = 0.999 * self.bg[rx] + 0.001 * m
            if self.bgcount < self.learn:
                self.bgcount += 1
            for rx in (0, 1):
                prof[rx][:n] -= self.bg[rx][:n]
        x = np.zeros(self.G)
        x[:n] = np.abs(prof[0][:n] * np.conj(prof[1][:n]))
        x[:3] = 0
        self.energy = 0.995 * self.energy + 0.005 * x
        band = self.energy[self.gmin:self.gmax + 1]
        b = self.gmin + int(np.argmax(band))
        E = band.max()
        T = 0.33 * E + 1000
        self.pos = 0.9994 * self.pos + 0.0006 * b
        if abs(int(self.pos + 0.5) - b) >= 2 or E < T:
            self.pos = 0.993 * self.pos + 0.007 * b

    def frame(self, planes):
        for r in range(self.K):
            self.chirp(planes, r)
        self.counter += 1
        self.ridx = self.ridx[1:] + [int(self.pos + 0.5)]
        means = [self.chunk[rx][:, self.gmin:self.gmax + 1].mean(axis=0) for rx in (0, 1)]
        if self.prev is None:
            self.prev = means
        for rx in (0, 1):
            p, m = self.prev[rx], means[rx]
            rate = (p.real * m.imag - p.imag * m.real) / 500000
            row = np.zeros(self.cols)
            row[self.gmin:self.gmax + 1] = rate
            self.hist[rx] = np.vstack([self.hist[rx][1:], row])
        self.prev = means
        g = int(sum(self.ridx) / 100 + 0.5)
        waves = []
        for rx in (0, 1):
            h = self.hist[rx]
            s = h[:, g].copy()
            if g + 1 <= self.gmax:
                s = s + h[:, g + 1]
            if g - 1 >= self.gmin:
                s = s + h[:, g - 1]
            waves.append((iir(BREATH_WAVE, s), iir(HEART_WAVE, s), iir(LOW_PASS, s)))
        phase = phase_of(self.chunk[0][self.K - 1, g])
        rec = [g, (g + 1) * self.rr, phase * 180 / PI * self.scale * -1.5] + list(waves[0][0]) + list(waves[0][1])
        if self.counter % 20 == 0:
            self.seconds += 1
            if self.seconds >= 15:
                self.estimate(waves)
            self.traces.append("mDetectSeconds=%d, gate=%d, breath:%.2f, heart_lowhigh:%.2f"
                               % (self.seconds, g, self.bo[-1], self.ho[-1]))
            progress = self.seconds * 100 // 15 if self.seconds < 15 else 100
            self.rates.append([(g + 1) * self.rr, self.bo[-1], self.ho[-1], float(progress)])
        return rec

    def estimate(self, waves):
        pre = sum(self.ridx[80:100]) / 20
        last = waves[0][0][280:300]
        smax = abs(float(np.max(last)))
        svar = float(np.var(last, ddof=1))
        if abs(self.ridx[99] - pre) * self.rr >= 0.3 or smax > 8:
            self.traces.append("mRangeIndexArray[99]=%d nPreIndex=%d fBreathSigMax=%f fBreathSigVar=%f"
                               % (self.ridx[99], int(pre), smax, svar))
            self.bo[-1] = 0.0
            self.ho[-1] = 0.0
            self.counter = 0
            self.seconds = 0
            return
        pb, pl, p, breath, heart = estimates(waves[0][0], waves[1][0], waves[0][2], waves[1][2])
        if math.isfinite(breath):
            self.be = self.be[1:] + [breath]
            out = breath
            if self.seconds >= 20:
                out = sum(self.be[-5:]) / 5
                if out <= 5:
                    out = 0.0
        else:
            out = 0.0
        self.bo = self.bo[1:] + [out]
        if math.isfinite(heart):
            self.he = self.he[1:] + [heart]
            out = heart if self.seconds < 20 else sum(self.he[-5:]) / 5
        else:
            out = 0.0
        self.ho = self.ho[1:] + [out]


def person_planes(c, n, rng):
    """The four planes of chunk n (0-based), K x samples int16 each."""
    K = c["chirpsPerSecond"] // 20
    samples = c["samples"]
    t = (n * K + np.arange(K)) / c["chirpsPerSecond"]
    lam_mm = 3e8 / 60e9 * 1000
    x = c["breathMm"] * np.sin(2 * PI * c["breath"] / 60 * t) + c["heartMm"] * np.sin(2 * PI * c["heart"] / 60 * t)
    bin_at = c["bin"]
    for start, to in c.get("moves", []):
        if n >= start:
            bin_at = to
    amp = np.zeros(samples)
    for b, a in ((bin_at - 1, 0.5), (bin_at, 1.0), (bin_at + 1, 0.5)):
        if 0 <= b < samples:
            amp[b] = a * c["amplitude"]
    planes = []
    for rx in (0, 1):
        phase = 4 * PI * x / lam_mm + rx * c["rxOffset"]
        if c["dataType"] in (0, 5):
            j = np.arange(samples)
            sig = np.zeros((K, samples), complex)
            for b in range(samples):
                if amp[b]:
                    sig += amp[b] * np.exp(1j * (2 * PI * b * j / c["fftSize"] + phase[:, None]))
        else:
            sig = amp[None, :] * np.exp(1j * phase[:, None])
        if c["noise"] > 0:
            sig = sig + rng.normal(0, c["noise"], sig.shape) + 1j * rng.normal(0, c["noise"], sig.shape)
        if 0 <= c.get("quiet_from", -1) <= n:
            sig = np.zeros_like(sig)
        planes.append(np.clip(np.round(sig.real), -32768, 32767).astype("<i2"))
        planes.append(np.clip(np.round(sig.imag), -32768, 32767).astype("<i2"))
    return planes


def scene(c):
    rng = np.random.default_rng(c["seed"])
    f = Filter(c)
    with open(c["planes_out"], "wb") as planes_out, open(c["reports_out"], "wb") as reports_out:
        for n in range(c["chunks"]):
            planes = person_planes(c, n, rng)
            for p in planes:
                planes_out.write(p.tobytes())
            reports_out.write(np.array(f.frame(planes), "<f8").tobytes())
    with open(c["rates_out"], "wb") as rates_out:
        rates_out.write(np.array(f.rates, "<f8").tobytes())
    for line in f.traces:
        print(line)


def estimate(c):
    pb, pl, p, breath, heart = estimates(c["breath0"], c["breath1"], c["low0"], c["low1"])
    out = list(pb) + list(pl) + [p, breath, heart]
    print(" ".join(repr(float(v)) for v in out))


def parse(lines):
    c = {}
    for line in lines:
        if "=" not in line:
            continue
        key, value = line.strip().split("=", 1)
        if key in ("planes_out", "reports_out", "rates_out", "mode"):
            c[key] = value
        elif key == "moves":
            c[key] = [tuple(int(v) for v in pair.split(":")) for pair in value.split(",") if pair]
        elif key in ("breath0", "breath1", "low0", "low1"):
            c[key] = [float(v) for v in value.split()]
        else:
            c[key] = float(value) if any(ch in value for ch in ".en") else int(value)
    return c


if __name__ == "__main__":
    for block in job_blocks(sys.argv[1]):
        conf = parse(block)
        if conf["mode"] == "estimate":
            estimate(conf)
        else:
            scene(conf)
        end_job()
