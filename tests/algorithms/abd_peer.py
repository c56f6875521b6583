#!/usr/bin/python3
# The presence detector and the ABD filter's range spectrum, written in plain Python integers
# (and numpy for the raw path's FFT). Inputs are saturated to int32; every other value is an
# unbounded integer with only the stated 16- and 32-bit cuts.
#
# Input file, whitespace separated, one of:
#   "spectra runs rows" then per run rows x 7 "re im" pairs: one detector run (Process, Decide)
#     per spectrum;
#   a line "planes dataType chirps samples rawSampleSize fftSize windowType scale frames", then
#     per frame the I plane and the Q plane, chirps x samples little-endian int16 each.
# stdout: one line per detector run: frame (the run's frame number, or the run number), the 8
#   current values, the 8 average values, status, near bin, near score, far bin, far score.
import sys

import numpy as np

BINS = 7
CHIRPS = 64
HISTORY = 50
FAR_THRESHOLDS = [50, 50, 33, 28, 22, 21, 20]
NEAR_THRESHOLD = 3
INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1


def trunc32(v):
    if v != v:
        return 0
    if v >= INT32_MAX:
        return INT32_MAX
    if v <= INT32_MIN:
        return INT32_MIN
    return int(v)


def cut16(v):
    return ((v + 0x8000) & 0xFFFF) - 0x8000


def magnitude(a, b):
    lo, hi = min(a, b), max(a, b)
    return ((lo * 11) >> 5) - (hi >> 5) + hi


class Detector:
    def __init__(self):
        self.fast_state = [[0, 0] for _ in range(BINS)]
        self.slow_state = [[0, 0] for _ in range(BINS)]
        self.history = [[0] * BINS for _ in range(HISTORY)]
        self.index = 0
        self.average = [0] * BINS
        self.current = [0] * BINS

    def process(self, spectrum):
        # spectrum: list of rows, each a list of BINS (re, im) pairs
        for k in range(BINS):
            out = []
            for part in range(2):
                x = trunc32(spectrum[0][k][part])
                s = self.fast_state[k][part]
                new = x * 64 - (s >> 4) + s
                self.fast_state[k][part] = new
                out.append((x * 1024 - new) >> 10)
            a, b = cut16(out[0]), cut16(out[1])
            if a < 0:
                a = cut16(1 - a)
            if b < 0:
                b = cut16(1 - b)
            self.current[k] = magnitude(a, b) & 0xFFFF
        self.update_history(spectrum)
        return list(self.current), list(self.average)

    def update_history(self, spectrum):
        acc = [[0, 0] for _ in range(BINS)]
        for n in range(CHIRPS):
            row = spectrum[min(n, len(spectrum) - 1)]
            for k in range(BINS):
                for part in range(2):
                    x = trunc32(row[k][part])
                    s = self.slow_state[k][part]
                    d = x * 1024 - (s >> 7)
                    self.slow_state[k][part] = s + d
                    acc[k][part] += d >> 10
        for k in range(BINS):
            a, b = trunc32(acc[k][0]), trunc32(acc[k][1])
            if a < 0:
                a = 1 - a
            if b < 0:
                b = 1 - b
            self.history[self.index][k] = magnitude(a, b) & 0xFFFFFFFF
        self.index = 0 if self.index == HISTORY - 1 else self.index + 1
        for k in range(BINS):
            total = self.average[k] + sum(self.history[r][k] for r in range(HISTORY))
            self.average[k] = min(total, 0xFFFFFFFF) >> 4

    def decide(self):
        status = near_bin = near_score = far_bin = far_score = 0
        best, best_bin = 0, 0
        for i in range(2, BINS):
            if self.current[i] > best:
                best, best_bin = self.current[i], i
        score = 100 if best >= 1000 else best // 10
        if score > NEAR_THRESHOLD:
            near_bin, near_score, status = best_bin, score, 1
        margin, margin_bin = 0, 0
        for i in range(2, BINS):
            level = self.average[i] // 10
            if level > FAR_THRESHOLDS[i] and level - FAR_THRESHOLDS[i] > margin:
                margin, margin_bin = level - FAR_THRESHOLDS[i], i
        score = 100 if margin >= 1000 else margin // 10
        if score != 0:
            far_bin, far_score = margin_bin, score
            status = 3 if status == 1 else 2
        self.average = [0] * BINS
        return status, near_bin, near_score, far_bin, far_score


def report(frame, current, average, result):
    values = [frame] + current + [0] + average + [0] + list(result)
    print(" ".join(str(v) for v in values))


def run_spectra(words):
    runs, rows = int(words[0]), int(words[1])
    values = [float(w) for w in words[2:]]
    detector = Detector()
    at = 0
    for run in range(runs):
        spectrum = []
        for _ in range(rows):
            spectrum.append([(values[at + 2 * k], values[at + 2 * k + 1]) for k in range(BINS)])
            at += 2 * BINS
        current, average = detector.process(spectrum)
        report(run + 1, current, average, detector.decide())


def window(kind, n):
    if n <= 2 or kind not in (1, 2, 3):
        return np.ones(n)
    k = np.arange(n) / (n - 1.0)
    if kind == 1:
        return 0.54 - 0.46 * np.cos(2 * np.pi * k)
    if kind == 2:
        return 0.5 * (1 - np.cos(2 * np.pi * k))
    return 0.42 - 0.5 * np.cos(2 * np.pi * k) + 0.08 * np.cos(4 * np.pi * k)


def run_planes(header, body):
    data_type, chirps, samples, raw_size, fft_size, window_type, scale, frames = (int(w) for w in header[:8])
    values = np.frombuffer(body, dtype="<i2").astype(np.int64).reshape(frames, 2, chirps, samples)
    detector = Detector()
    w = window(window_type, raw_size)
    for frame in range(1, frames + 1):
        i_plane, q_plane = values[frame - 1, 0], values[frame - 1, 1]
        spectrum = np.zeros((chirps, fft_size), dtype=complex)
        if data_type in (0, 5):
            taken = min(raw_size, samples, fft_size)
            x = np.zeros((chirps, fft_size), dtype=complex)
            x[:, :taken] = q_plane[:, :taken] * w[:taken] + 1j * (i_plane[:, :taken] * w[:taken])
            spectrum = np.fft.fft(x, axis=1)
            if scale:
                spectrum = spectrum / (fft_size * 0.0625)
        elif data_type in (1, 2, 7):
            taken = min(samples, 64, fft_size)
            spectrum[:, :taken] = i_plane[:, :taken] + 1j * q_plane[:, :taken]
        else:
            continue
        if frame % 4:
            continue
        rows = [[(spectrum[r, k].real, spectrum[r, k].imag) for k in range(BINS)] for r in range(chirps)]
        current, average = detector.process(rows)
        report(frame, current, average, detector.decide())


def main():
    data = open(sys.argv[1], "rb").read()
    if data.startswith(b"spectra"):
        run_spectra(data.decode().split()[1:])
    else:
        header, body = data.split(b"\n", 1)
        run_planes(header.decode().split()[1:], body)


if __name__ == "__main__":
    main()
