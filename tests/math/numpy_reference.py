#!/usr/bin/python3
"""Reference results for the matrix tests, computed with numpy.

Input file: a sequence of jobs, each: int32 op-name length, the name, int32 array count, then
per array int32 rows, int32 cols and rows*cols complex cells as (re, im) float64 pairs.
Output file: per job, int32 array count and the arrays in the same layout.
"""
import struct
import sys

import numpy as np


def read_jobs(data):
    pos = 0
    while pos < len(data):
        (n,) = struct.unpack_from("<i", data, pos)
        pos += 4
        op = data[pos:pos + n].decode()
        pos += n
        (count,) = struct.unpack_from("<i", data, pos)
        pos += 4
        arrays = []
        for _ in range(count):
            rows, cols = struct.unpack_from("<ii", data, pos)
            pos += 8
            cells = np.frombuffer(data, dtype="<c16", count=rows * cols, offset=pos)
            pos += 16 * rows * cols
            arrays.append(cells.reshape(rows, cols).copy())
        yield op, arrays


def has_phase(a):
    return (np.abs(a.real) > 1e-16) & (np.abs(a.imag) > 1e-16)


def energy(a):
    power = a.real ** 2 + a.imag ** 2
    return np.where(power >= 1, 10 * np.log10(np.maximum(power, 1)), 0).astype(complex)


def smooth(m, params):
    """Mean over a columns and b rows around each cell, clipped at the edges."""
    a, b = int(params[0, 0].real), int(params[0, 1].real)
    h, w = b // 2, a // 2
    rows, cols = m.shape
    out = np.empty_like(m)
    for i in range(rows):
        r0, r1 = max(0, i - h), min(rows, i - h + b)
        for j in range(cols):
            c0, c1 = max(0, j - w), min(cols, j - w + a)
            out[i, j] = m[r0:r1, c0:c1].mean()
    return out


def cross_mul(a, b):
    return a.real @ b.real + 1j * (a.imag @ b.imag)


OPS = {
    "add": lambda a, b: a + b,
    "sub": lambda a, b: a - b,
    "mul": lambda a, b: a * b,
    "crossmul": cross_mul,
    "add_scalar": lambda a, z: a + z[0, 0],
    "sub_scalar": lambda a, z: a - z[0, 0],
    "mul_scalar": lambda a, z: a * z[0, 0],
    "div_scalar": lambda a, z: a / z[0, 0],
    "mul_real": lambda a, z: a * z[0, 0].real,
    "div_real": lambda a, z: a / z[0, 0].real,
    "fft_rows": lambda a: np.fft.fft(a, axis=1),
    "fft_cols": lambda a: np.fft.fft(a, axis=0),
    "fft2": np.fft.fft2,
    "ifft2_times_n": lambda a: np.fft.ifft2(a) * a.size,
    "fftshift_rows": lambda a: np.fft.fftshift(a, axes=1),
    "ifftshift_rows": lambda a: np.fft.ifftshift(a, axes=1),
    "fftshift_cols": lambda a: np.fft.fftshift(a, axes=0),
    "ifftshift_cols": lambda a: np.fft.ifftshift(a, axes=0),
    "energy": energy,
    "mod": lambda a: np.abs(a).astype(complex),
    "phase": lambda a: np.where(has_phase(a), np.angle(a), 0).astype(complex),
    "angle": lambda a: np.where(has_phase(a), np.angle(a, deg=True), 0).astype(complex),
    "smooth": smooth,
    "mean_cols": lambda a: a.mean(axis=0),
    "inv_real": lambda a: np.linalg.inv(a.real).astype(complex),
    "unwrap": lambda a: np.unwrap(a.real).astype(complex),
    "unwrap_backward": lambda a: np.unwrap(a.real[:, ::-1])[:, ::-1].astype(complex),
}


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    out = bytearray()
    for op, arrays in read_jobs(data):
        result = np.asarray(OPS[op](*arrays), dtype="<c16")
        if result.ndim == 1:
            result = result.reshape(1, -1)
        out += struct.pack("<i", 1)
        out += struct.pack("<ii", *result.shape)
        out += np.ascontiguousarray(result).tobytes()
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
