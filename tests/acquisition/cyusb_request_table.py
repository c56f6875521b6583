#!/usr/bin/python3
"""The vendor requests of the FPGA board's link, from its request table.

Input (file named by the first argument), one operation a line:
  fw V10|Old                 a new link of that firmware (no chip selected yet)
  W <type> <chip> <addr> <value>
  R <type> <chip> <addr>
numbers in hex. Output, one control transfer a line:
  OUT <request> <value> <index> <data hex>
  IN <request> <value> <index> <length>
"""
import sys

V10_WRITE = {0: 0xA3, 1: 0xA5, 2: 0xA9}
V10_READ = {0: 0xA2, 1: 0xA4, 2: 0xA8}
OLD_WRITE = {0: 0xBA, 1: 0xB0, 2: 0xB2}
OLD_READ = {0: 0xBB, 1: 0xB1, 2: 0xB3}


def out(request, value, index, data):
    print("OUT %02X %04X %04X %s" % (request, value & 0xFFFF, index & 0xFFFF, bytes(data).hex().upper()))


def into(request, value, index, length):
    print("IN %02X %04X %04X %d" % (request, value & 0xFFFF, index & 0xFFFF, length))


def select(fw, chip):
    if fw == "V10":
        out(0xA1, 0, 0, chip.to_bytes(4, "little"))
    else:
        out(0xBC, chip, 0, bytes([1]) + bytes(511))


def write(fw, t, addr, value):
    if fw == "V10":
        data = (value if t == 2 else value & 0xFFFF).to_bytes(4, "little")
        out(V10_WRITE[t], addr, addr >> 16 if t == 2 else 0, data)
    elif t == 2:
        out(OLD_WRITE[t], value, addr, addr.to_bytes(4, "big") + value.to_bytes(4, "big") + bytes(504))
    else:
        out(OLD_WRITE[t], value, addr, bytes([1]) + bytes(511))


def read(fw, t, addr):
    if fw == "V10":
        into(V10_READ[t], addr, addr >> 16, 4)
    elif t == 2:
        into(OLD_READ[t], addr >> 16, addr, 4)
    else:
        into(OLD_READ[t], 0, addr, 2)


def main():
    fw, selected = None, None
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "fw":
                fw, selected = words[1], None
                continue
            t, chip, addr = int(words[1], 16), int(words[2], 16), int(words[3], 16)
            if t not in (0, 1, 2):
                continue
            if chip != selected:
                select(fw, chip)
                selected = chip
            if words[0] == "W":
                write(fw, t, addr, int(words[4], 16))
            else:
                read(fw, t, addr)


main()
