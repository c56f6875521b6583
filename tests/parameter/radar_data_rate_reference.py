#!/usr/bin/env python3
"""Outside reference for the radar data-size, sample-speed and link-time rules.

Written from the rules themselves: integer arithmetic is exact and truncates toward zero,
then saturates to 32 bits; doubles follow IEEE in the written order. Prints one line per
case: the inputs (INPUTS order) followed by the expected results (OUTPUTS order).
"""
import math

INT_MIN, INT_MAX = -2**31, 2**31 - 1

INPUTS = [
    "chipType", "dataType", "dspOutputType", "MCUDataWrapper", "chipCount", "sourceType",
    "driverType", "MTT_UsbOutputMode", "bistData", "enableLowPower", "SPIMerged",
    "SPIClockDiv", "UARTBaudrate", "DSRate", "rawSampleRate", "rawSampleSize",
    "1DFFTOutputCols", "2DFFTOutputRows", "2DFFTOutputCols", "chirpsPerFrame",
    "samplesPerChirp", "RxChannelBit0", "RxChannelBit1", "RxChannelBit2", "RxChannelBit3",
    "chirpStartTimeUS", "chirpUpTimeUS", "chirpDownTimeUS", "chirpStopTimeUS",
    "framePreTimeUS", "frameNOPTimeUS", "frame2PDTimeUS", "frameTimeUS",
]
OUTPUTS = [
    "sizeSamplesPerChirp", "sizeBytesPerFrame",
    "frameTimeUS", "samplesPerSecond", "chirpsPerSecond", "samplesPerChirp", "bytesPerFrame",
    "rate", "time",
]
FLOAT_INPUTS = {k for k in INPUTS if k.endswith("US")}


def sat(v):
    return max(INT_MIN, min(INT_MAX, v))


def to_int(x):
    """A double truncated into an int: NaN 0, beyond the range the nearest bound."""
    if math.isnan(x):
        return 0
    if x >= INT_MAX:
        return INT_MAX
    if x <= INT_MIN:
        return INT_MIN
    return int(x)


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def divisor(v):
    return 1 if v < 1 else v


def fdiv(a, b):
    """IEEE division, also by zero."""
    a, b = float(a), float(b)
    if b != 0.0:
        return a / b
    if a == 0.0 or math.isnan(a):
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def round_half_away(x):
    if not math.isfinite(x):
        return x
    t = math.trunc(x)
    if abs(x - t) >= 0.5:
        t += 1 if x > 0 else -1
    return t


def popcount(v, bits):
    return bin(v & ((1 << bits) - 1)).count("1")


def chips(r):
    return max(0, min(r["chipCount"], 4))


def rx_per_chip(r):
    return {4: 4, 5: 3}.get(r["chipType"], 2)


def enabled_rx(r):
    total = 0
    for i in range(chips(r)):
        if 0 <= r["chipType"] <= 3 and r["sourceType"] in (3, 4):
            total += 2
        else:
            total += popcount(r["RxChannelBit%d" % i], rx_per_chip(r))
    return total


def sps_of(r):
    return 50000000 if r["chipType"] in (4, 5) else 2500000


def cps_of(T, n):
    if not (T > 0.0) or math.isinf(T):
        return 0
    return to_int(round_half_away(fdiv(1e6, T) * n))


def data_size(r):
    ct, dt = r["chipType"], r["dataType"]
    sps = sps_of(r)
    rx = chips(r) if (0 <= ct <= 3 and dt == 4) else enabled_rx(r)
    hdr = 12 if r["MCUDataWrapper"] else 0
    n, D, T = r["chirpsPerFrame"], divisor(r["DSRate"]), r["frameTimeUS"]
    cps = cps_of(T, n)
    L = r["frameNOPTimeUS"] - 2 * r["frame2PDTimeUS"] if r["enableLowPower"] else 0.0
    raw, cols1 = r["rawSampleSize"], r["1DFFTOutputCols"]
    cells2 = r["2DFFTOutputRows"] * r["2DFFTOutputCols"]

    spc = r["samplesPerChirp"]
    bpf = sat(4 * rx * to_int(sps / 1e6 * T))

    def exact(s, b):
        return sat(s), sat(b)

    if dt == 0:
        if r["dspOutputType"] != 0:
            spc, bpf = exact(raw, cdiv((hdr + 4 * (raw + 2)) * rx * n, D))
        elif ct in (5, 6):
            product = sat(raw * cps)
            spc, bpf = sat(raw), to_int(product / 1e6 * 2 * rx * T)
        elif ct in (1, 2, 3):
            rate = cdiv(sps, divisor(r["rawSampleRate"]))
            spc, bpf = sat(raw), to_int(rate / 1e6 * 4 * rx * (T - L))
        else:
            spc, bpf = sat(raw), to_int(sps / 1e6 * 4 * rx * (T - L))
    elif dt in (1, 2):
        spc, bpf = exact(cols1, cdiv((hdr + 4 * (cols1 + 2)) * rx * n, D))
    elif dt == 3:
        if ct == 0:
            spc, bpf = exact(cols1, cdiv((hdr + 4104) * rx, D))
        else:
            spc, bpf = exact(cols1, cdiv((hdr + 4 * (cells2 + 2)) * rx, D))
    elif dt == 4:
        spc, bpf = exact(cols1, (hdr + 40 if r["bistData"] else hdr + 116) * rx)
    elif dt == 5 and ct in (5, 6):
        spc, bpf = exact(raw, cdiv((hdr + 6 * (raw + 2)) * n, D))
    elif dt == 5 and ct == 4:
        spc, bpf = exact(raw, cdiv((hdr + 4 * (raw + 2)) * rx * n, D))
    elif dt == 6 and ct in (5, 6):
        spc, bpf = exact(cols1, cdiv(hdr + 16 * (cells2 + 1), D))
    elif dt == 7 and ct in (5, 6):
        spc, bpf = exact(cols1, cdiv((hdr + 16 * (cols1 + 1)) * n, D))
    elif dt == 7 and ct == 4:
        spc, bpf = exact(cols1, cdiv((hdr + 4 * (cols1 + 2)) * rx * n, D))
    return spc, bpf


def chirp_period(r):
    return r["chirpUpTimeUS"] + r["chirpStartTimeUS"] + r["chirpDownTimeUS"] + r["chirpStopTimeUS"]


def update(r):
    r["frameTimeUS"] = chirp_period(r) * r["chirpsPerFrame"] + r["frameNOPTimeUS"] + r["framePreTimeUS"]
    sps = sps_of(r)
    cps = cps_of(r["frameTimeUS"], r["chirpsPerFrame"])
    r["samplesPerChirp"], r["bytesPerFrame"] = data_size(r)
    r["samplesPerSecond"], r["chirpsPerSecond"] = sps, cps
    fixed = {11: 12, 13: 12, 12: 304, 100: 1024}
    if r["driverType"] == 10:
        fixed[10] = 4206 if r["MTT_UsbOutputMode"] else 20
    if r["driverType"] in fixed:
        r["samplesPerChirp"] = r["bytesPerFrame"] = fixed[r["driverType"]]
    if r["driverType"] == 100:
        r["frameTimeUS"], r["chirpsPerSecond"] = 32000.0, 1000


def transfer(r):
    update(r)
    ct, dt = r["chipType"], r["dataType"]
    P = chirp_period(r)
    T = r["frameTimeUS"]
    W = T if r["chirpsPerFrame"] == 1 else P
    s = data_size(r)[0]
    div = divisor(r["SPIClockDiv"])
    if r["dspOutputType"] == 2:
        R = r["UARTBaudrate"] / 1e6
    elif ct == 4:
        R = 1000.0 / div
    elif ct in (5, 6):
        R = 600.0 / div
    else:
        R = 50.0 / div
    D = divisor(r["DSRate"])
    rate = time = 0.0

    def pad_zero():
        bits = (r["rawSampleSize"] + 2) * 32
        return fdiv(bits, W), fdiv(bits, R)

    if dt in (0, 1, 5, 7):
        if r["dspOutputType"] == 0:
            pass
        elif 0 <= ct <= 3:
            bits = (s + 2) * 32
            rate, time = fdiv(bits, W), fdiv(bits, R)
        elif ct in (5, 6):
            bits = 48 * (s + 2) if dt == 5 else 128 * (s + 1)
            if r["chipCount"] >= 1:
                rate, time = fdiv(bits, W), fdiv(bits, R)
            rate, time = rate / D, time / D
        elif ct == 4:
            all_bits = [(s + 2) * popcount(r["RxChannelBit%d" % i], 4) * 32 for i in range(chips(r))]
            if all_bits:
                rate, time = fdiv(max(all_bits), W), fdiv(max(all_bits), R)
            rate, time = rate / D, time / D
        else:
            rate, time = pad_zero()
    elif dt == 2:
        rate, time = pad_zero()
    elif dt in (3, 4, 6):
        bits = r["bytesPerFrame"] * 8
        rate, time = fdiv(bits, T), fdiv(bits, R)
        if dt == 6:
            rate, time = rate / D, time / D
    if r["SPIMerged"] and r["dspOutputType"] == 1 and dt != 4:
        rate *= 2
    return rate, time


TIMINGS = [
    # The defaults of the record.
    dict(chirpStartTimeUS=20.0, chirpUpTimeUS=420.0, chirpDownTimeUS=150.0, chirpStopTimeUS=407.0,
         framePreTimeUS=20.0, frameNOPTimeUS=76.0, frame2PDTimeUS=22.0, frameTimeUS=32000.0,
         chirpsPerFrame=32, DSRate=1, rawSampleRate=4, rawSampleSize=256, **{"1DFFTOutputCols": 64,
         "2DFFTOutputRows": 16, "2DFFTOutputCols": 64}, samplesPerChirp=77, enableLowPower=1,
         SPIClockDiv=3, SPIMerged=0, bistData=0, UARTBaudrate=115200,
         RxChannelBit0=3, RxChannelBit1=3, RxChannelBit2=3, RxChannelBit3=3),
    # Uneven times, one chirp per frame, a divided stream.
    dict(chirpStartTimeUS=5.5, chirpUpTimeUS=123.4, chirpDownTimeUS=33.3, chirpStopTimeUS=17.75,
         framePreTimeUS=3.3, frameNOPTimeUS=1000.1, frame2PDTimeUS=250.25, frameTimeUS=1234.567,
         chirpsPerFrame=1, DSRate=3, rawSampleRate=3, rawSampleSize=1000, **{"1DFFTOutputCols": 100,
         "2DFFTOutputRows": 32, "2DFFTOutputCols": 50}, samplesPerChirp=5, enableLowPower=1,
         SPIClockDiv=7, SPIMerged=1, bistData=1, UARTBaudrate=921600,
         RxChannelBit0=15, RxChannelBit1=1, RxChannelBit2=6, RxChannelBit3=255),
    # Zero times and rates outside the model, sizes that overflow 32 bits.
    dict(chirpStartTimeUS=0.0, chirpUpTimeUS=0.0, chirpDownTimeUS=0.0, chirpStopTimeUS=0.0,
         framePreTimeUS=0.0, frameNOPTimeUS=0.0, frame2PDTimeUS=0.0, frameTimeUS=0.0,
         chirpsPerFrame=64, DSRate=-3, rawSampleRate=0, rawSampleSize=1 << 30, **{"1DFFTOutputCols": INT_MAX,
         "2DFFTOutputRows": 65536, "2DFFTOutputCols": 65536}, samplesPerChirp=-1, enableLowPower=0,
         SPIClockDiv=0, SPIMerged=1, bistData=0, UARTBaudrate=0,
         RxChannelBit0=5, RxChannelBit1=16, RxChannelBit2=-1, RxChannelBit3=2),
    # Tiny and huge times: chirp rates and sizes saturate.
    dict(chirpStartTimeUS=0.0, chirpUpTimeUS=1e-6, chirpDownTimeUS=0.0, chirpStopTimeUS=0.0,
         framePreTimeUS=0.0, frameNOPTimeUS=1e-3, frame2PDTimeUS=1e300, frameTimeUS=1e-3,
         chirpsPerFrame=1000, DSRate=0, rawSampleRate=-7, rawSampleSize=INT_MAX, **{"1DFFTOutputCols": -5,
         "2DFFTOutputRows": -3, "2DFFTOutputCols": 7}, samplesPerChirp=9, enableLowPower=1,
         SPIClockDiv=-2, SPIMerged=0, bistData=0, UARTBaudrate=3000000,
         RxChannelBit0=1, RxChannelBit1=2, RxChannelBit2=4, RxChannelBit3=8),
]


def fmt(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def emit(r):
    inputs = [fmt(r[k]) for k in INPUTS]
    size = data_size(dict(r))
    rec = dict(r)
    update(rec)
    after = [rec["frameTimeUS"], rec["samplesPerSecond"], rec["chirpsPerSecond"], rec["samplesPerChirp"],
             rec["bytesPerFrame"]]
    rate, time = transfer(dict(r))
    print(" ".join(inputs + [fmt(v) for v in list(size) + after + [rate, time]]))


def main():
    base = dict(driverType=0, MTT_UsbOutputMode=0)
    for timing in TIMINGS:
        for dt in range(9):
            for ct in range(9):
                for out in range(3):
                    for wrapper in (0, 1):
                        for count in (1, 2, 4):
                            for source in (1, 3):
                                r = dict(base, **timing)
                                r.update(chipType=ct, dataType=dt, dspOutputType=out, MCUDataWrapper=wrapper,
                                         chipCount=count, sourceType=source)
                                emit(r)
    # The work modes that carry results instead of sensor data.
    for driver, mtt in ((10, 0), (10, 1), (11, 0), (12, 0), (13, 0), (100, 0), (1, 0)):
        for dt in range(9):
            for ct in range(9):
                r = dict(base, **TIMINGS[1])
                r.update(chipType=ct, dataType=dt, dspOutputType=1, MCUDataWrapper=0, chipCount=2,
                         sourceType=1, driverType=driver, MTT_UsbOutputMode=mtt)
                emit(r)


if __name__ == "__main__":
    main()
