#!/usr/bin/python3
# Decodes what a killed gzip recording left (zlib with the gzip wrapper, no end required) and
# prints the last whole millisecond stamp: 8-byte little-endian values, repeated per block.
import sys, zlib

data = open(sys.argv[1], "rb").read()
out = zlib.decompressobj(31).decompress(data)
whole = len(out) // 8 * 8
print(int.from_bytes(out[whole - 8:whole], "little") if whole >= 8 else -1)
