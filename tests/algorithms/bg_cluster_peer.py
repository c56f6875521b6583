#!/usr/bin/python3
# The two-stage clutter recurrence in numpy, vectorised over the columns, a loop over the rows.
# Input file: "alpha beta rows cols lastRow lastCol calls", then per call rows*cols "re im" pairs.
# stdout: every call's output matrix (rows x cols, cells outside the limits as given), then
# both final states, as "re im" pairs.
import sys

import numpy as np


def clutter(frames, s1, s2, alpha, beta, last_row, last_col):
    outs = []
    n = last_col + 1
    for x in frames:
        out = x.copy()
        for i in range(last_row + 1):
            s1[:n] = (1 - alpha) * x[i, :n] + alpha * s1[:n]
            y = x[i, :n] - s1[:n]
            s2[:n] = (1 - beta) * y + beta * s2[:n]
            out[i, :n] = y - s2[:n]
        outs.append(out)
    return outs


def main():
    words = open(sys.argv[1]).read().split()
    alpha, beta = float(words[0]), float(words[1])
    rows, cols, last_row, last_col, calls = (int(w) for w in words[2:7])
    values = np.array([float(w) for w in words[7:]])
    pairs = values[0::2] + 1j * values[1::2]
    frames = [pairs[k * rows * cols:(k + 1) * rows * cols].reshape(rows, cols) for k in range(calls)]
    s1 = np.zeros(cols, dtype=complex)
    s2 = np.zeros(cols, dtype=complex)
    outs = clutter(frames, s1, s2, alpha, beta, last_row, last_col)
    for m in outs + [s1, s2]:
        for z in m.ravel():
            print(repr(z.real), repr(z.imag))


if __name__ == "__main__":
    main()
