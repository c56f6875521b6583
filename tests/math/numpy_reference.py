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
