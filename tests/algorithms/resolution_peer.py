#!/usr/bin/python3
# Range and velocity resolution computed from the written rules, independently of the library.
# Reads one record per line of the file named by its argument, key=value pairs separated by
# blanks; prints "range velocity" per record.
import math
import sys

KEYS = ("samplesPerSecond chirpStartTimeUS chirpUpTimeUS chirpDownTimeUS chirpStopTimeUS rawSampleOffset "
        "rawSampleRate rawSampleSize winCoefEnable winCoefStart winCoefSize calc1 calc2 idleFreq topFreq "
        "chipType waveType DSRate useOstrel TxUseTDM chipCount").split()


def fdiv(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * (1 if math.copysign(1, b) > 0 else -1)
    return a / b


def range_resolution(r):
    per_us = r["samplesPerSecond"] / 1e6
    up = float(math.trunc(per_us * r["chirpUpTimeUS"]))
    start = float(math.trunc(per_us * r["chirpStartTimeUS"]))
    ws = r["rawSampleOffset"] - start
    we = ws + r["rawSampleRate"] * r["rawSampleSize"]
    if r["chipType"] in (1, 2, 3) and r["winCoefEnable"] != 0:
        ws = ws + r["rawSampleRate"] * r["winCoefStart"]
        we = ws + r["rawSampleRate"] * r["winCoefSize"]
    ws = min(max(ws, 0.0), up)
    we = min(max(we, 0.0), up)
    span = r["topFreq"] - r["idleFreq"]
    f0 = r["idleFreq"] + fdiv(ws, up) * span
    f1 = r["idleFreq"] + fdiv(we, up) * span
    b = abs(f1 - f0)
    if b < 1.0:
        b = 1.0
    return fdiv(3e8 / (2 * b) * (we - ws), float(r["rawSampleRate"] * r["calc1"]))


def velocity_resolution(r):
    if r["chipType"] == 6:
        cycles = 3 * r["DSRate"]
    else:
        factor = 4 if r["useOstrel"] else (r["chipCount"] if r["TxUseTDM"] else 1)
        cycles = r["DSRate"] * factor
    f = r["idleFreq"] if r["waveType"] == 0 else (r["idleFreq"] + r["topFreq"]) * 0.5
    period = (r["chirpUpTimeUS"] + r["chirpStartTimeUS"] + r["chirpDownTimeUS"] + r["chirpStopTimeUS"]) / 1e6
    return fdiv(fdiv(3e8, f), period * cycles * (2 * r["calc2"]))


for line in open(sys.argv[1]):
    fields = dict(item.split("=") for item in line.split())
    record = {k: (float(fields[k]) if "." in fields[k] or "e" in fields[k] else int(fields[k])) for k in KEYS}
    print(repr(range_resolution(record)), repr(velocity_resolution(record)))
