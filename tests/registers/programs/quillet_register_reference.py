#!/usr/bin/python3
"""Reference register lists of the Quillet D and Quillet E chips, written from the chips'
register formulas, for the defaults and for seeded valid configurations.

Output, one block per case:
    case <name>
    set <field> <index> <value>     (index -1 for a plain field)
    list <kind> <chip> <reg>=<value> ...   (kind 1 stop, 2 config, 3 start; hex)
    freq <start Hz> <stop Hz>        (%.17g)
    end
"""
import math
import random
import sys

TWO24 = 16777216.0
INT_MIN, INT_MAX = -2**31, 2**31 - 1

# Chip type 0 Tx rows: power, code 1, code 2.
TX0 = [(12.0, 0x9DC0, 0x3EA0), (11.8, 0x9FC0, 0x36A0), (11.6, 0x99C0, 0x32A0), (11.4, 0x97C0, 0x2EA0),
       (11.2, 0x97C0, 0x2AA0), (11.0, 0x93C0, 0x2AA0), (10.8, 0x97C0, 0x26A0), (10.6, 0x9FC0, 0x22A0),
       (10.4, 0x9BC0, 0x22A0), (10.2, 0x99C0, 0x22A0), (10.0, 0x97C0, 0x22A0), (9.5, 0x9780, 0x2EA0),
       (9.0, 0x9580, 0x2EA0), (8.5, 0x9980, 0x2AA0), (8.0, 0x9780, 0x2AA0), (7.5, 0x9F80, 0x26A0),
       (7.0, 0x9B80, 0x26A0), (6.5, 0x9380, 0x2AA0), (6.0, 0x9980, 0x26A0), (5.5, 0x9780, 0x26A0),
       (5.0, 0x9580, 0x26A0), (4.5, 0x9F80, 0x22A0), (4.0, 0x9D40, 0x2EA0), (3.5, 0x9B40, 0x2EA0),
       (3.0, 0x9980, 0x22A0), (2.5, 0x9180, 0x26A0), (2.0, 0x9540, 0x2EA0), (1.5, 0x9B40, 0x2AA0),
       (1.0, 0x9580, 0x22A0), (0.5, 0x9740, 0x2AA0), (0.0, 0x9540, 0x2AA0), (-0.5, 0x9D40, 0x26A0),
       (-1.0, 0x9B40, 0x26A0), (-1.5, 0x9940, 0x26A0), (-2.0, 0x9740, 0x26A0)]
# Chip types 1 to 3 Tx rows: power, codes 1 to 4.
TX1 = [(12.6, 0x8880, 0x9BC0, 0x3E20, 0x3200), (12.4, 0x88A0, 0x9FC0, 0x3620, 0x3200),
       (12.2, 0x8880, 0x9BC0, 0x2E20, 0x3200), (12.0, 0x8860, 0x99C0, 0x2A20, 0x3200),
       (11.8, 0x8860, 0x99C0, 0x2620, 0x3200), (11.6, 0x8860, 0x9DC0, 0x2220, 0x3200),
       (11.4, 0x8860, 0x93C0, 0x2220, 0x3200), (11.2, 0x8860, 0x9B80, 0x2620, 0x3200),
       (11.0, 0x8860, 0x9BC0, 0x3A20, 0x2200), (10.8, 0x8860, 0x95C0, 0x3620, 0x2200),
       (10.6, 0x8860, 0x9D80, 0x3620, 0x2200), (10.4, 0x8860, 0x95C0, 0x2A20, 0x2200),
       (10.2, 0x8860, 0x99C0, 0x2620, 0x2200), (10.0, 0x8880, 0x9FC0, 0x2220, 0x2200),
       (9.8, 0x8860, 0x97C0, 0x3A20, 0x1200), (9.6, 0x8860, 0x99C0, 0x3220, 0x1200),
       (9.4, 0x8860, 0x95C0, 0x2E20, 0x1200), (9.2, 0x8860, 0x9D80, 0x3220, 0x1200),
       (9.0, 0x8860, 0x9BC0, 0x2620, 0x1200), (8.8, 0x8860, 0x9D40, 0x2E20, 0x2200),
       (8.6, 0x8860, 0x9FC0, 0x3E20, 0x0200), (8.4, 0x8860, 0x9FC0, 0x3620, 0x0200),
       (8.2, 0x8860, 0x9FC0, 0x2220, 0x1200), (8.0, 0x8860, 0x99C0, 0x2E20, 0x0200),
       (7.8, 0x8860, 0x9B80, 0x3620, 0x0200), (7.6, 0x8860, 0x9F80, 0x3220, 0x0200),
       (7.4, 0x8860, 0x9F80, 0x2E20, 0x0200), (7.2, 0x8860, 0x9B80, 0x2E20, 0x0200),
       (7.0, 0x8860, 0x9D00, 0x3620, 0x2200), (6.8, 0x8860, 0x93C0, 0x2620, 0x0200),
       (6.6, 0x8860, 0x9D80, 0x2A20, 0x0200), (6.4, 0x8860, 0x9F40, 0x3E20, 0x0200),
       (6.2, 0x8860, 0x9F40, 0x3A20, 0x0200), (6.0, 0x8860, 0x9B40, 0x3E20, 0x0200),
       (5.0, 0x8860, 0x9F40, 0x3220, 0x0200), (4.0, 0x8860, 0x9F00, 0x3E20, 0x0200),
       (3.0, 0x8860, 0x9B00, 0x2E20, 0x1200), (2.0, 0x8860, 0x9D00, 0x3220, 0x0200),
       (1.0, 0x8860, 0x9F40, 0x2A20, 0x0200), (0.0, 0x8860, 0x9F00, 0x2620, 0x2200),
       (-1.0, 0x8860, 0x9B00, 0x2E20, 0x0200)]
RX0 = [(29.52, 0x02B5, 0x02B5, 0x02B5, 0x02B5, 0xC3FC), (27.43, 0x0021, 0x0021, 0x0021, 0x0021, 0xC3FC),
       (23.96, 0x03EF, 0x03EF, 0x03EF, 0x03EF, 0xC390), (19.82, 0x10EF, 0x10EF, 0x10EF, 0x10EF, 0xEBB4)]
RX12 = [(28.5, 0x5555, 0xC3FC), (25.5, 0x1111, 0xC3FC), (23.0, 0x0000, 0xC3D8)]
RX3 = [(28.5, 0x5555, 0xC390)]


def tx_table(chip_type):
    return TX0 if chip_type == 0 else TX1


def rx_table(chip_type):
    return RX0 if chip_type == 0 else RX3 if chip_type == 3 else RX12


def nearest(table, value):
    best, best_diff = 0, sys.float_info.max
    for i, row in enumerate(table):
        diff = abs(row[0] - value)
        if diff < best_diff:
            best, best_diff = i, diff
    return best


def row(table, index):
    return table[index] if 0 <= index < len(table) else table[0]


def sat(x):
    if math.isnan(x):
        return 0
    if x <= INT_MIN:
        return INT_MIN
    if x >= INT_MAX:
        return INT_MAX
    return int(math.trunc(x))


def round_away(x):
    t = math.trunc(x)
    if abs(x - t) >= 0.5:
        t += 1 if x > 0 else -1
    return t


def u32(v):
    return v & 0xFFFFFFFF


def H(v):
    return (u32(v) >> 16) & 0xFFFF


def L(v):
    return u32(v) & 0xFFFF


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


DEFAULTS = {
    'chipType': 0, 'chipCount': 1, 'chipAddr': [0x20, 0x22, 0x21, 0x23], 'registerAutoBootupEnable': 0,
    'sourceType': 1, 'waveType': 1, 'dataType': 1, 'dspOutputType': 1, 'TxUseTDM': 1, 'newDataFormat': 0,
    'bistData': 0, 'enableLowPower': 1, 'SPIMerged': 0, 'SPIClockDiv': 3, 'UARTBaudrate': 115200,
    'idleFreq': 23.5e9, 'topFreq': 27.5e9, 'TxChannelBit': [1, 1, 1, 1], 'RxChannelBit': [3, 3, 3, 3],
    'TxPOutdBm': [5.0] * 4, 'RxGaindB': [29.52] * 4, 'chirpsPerFrame': 32, 'chirpStartTimeUS': 20.0,
    'chirpUpTimeUS': 420.0, 'chirpDownTimeUS': 150.0, 'chirpStopTimeUS': 407.0, 'framePreTimeUS': 20.0,
    'frameNOPTimeUS': 76.0, 'frame2PDTimeUS': 22.0, 'rawSampleOffset': 60, 'rawSampleRate': 4,
    'rawSampleSize': 256, '_1DFFTWindowType': 1, '_1DFFTCalcSize': 256, '_1DFFTOutputStartCol': 0,
    '_1DFFTOutputCols': 64, '_1DFFTOutputStartRow': 0, '_1DFFTOutputRows': 32, '_2DFFTWindowType': 1,
    '_2DFFTCalcSize': 16, '_2DFFTOutputStartCol': 0, '_2DFFTOutputCols': 64, '_2DFFTOutputStartRow': 0,
    '_2DFFTOutputRows': 16, '_2DFFTPeakDetectGateMin': 3, '_2DFFTPeakDetectGateMax': 30,
    '_2DFFTPeakDetectVelocityMin': 8, '_2DFFTPeakDetectVelocityMax': 23, '_2DFFTPeakActiveFrameCount': 2,
    '_2DFFTPeakInactiveFrameCount': 16,
    '_2DFFTPeakThreshold': [0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000,
                            6000, 6000],
    'IIREnable': 1, 'IIRCoef': 5, 'AdcOvfDetectEnable': 1, 'AdcOvfDetectThreshold': 4,
    '_1DFFTWinCoefEnable': 0, '_1DFFTWinCoefStart': 0, '_1DFFTWinCoefSize': 128, 'CFarCoef1Index': 3,
    'CFarCoef2Index': 5, 'CFarCoef1Value': 8, 'CFarCoef2Value': 6, 'CFarCoef3Value': 4,
    'IsIVCMCalibration': 0, 'IVCMOffset': [0] * 16,
}


class Chirp:
    """A chirp on the sequencer's ticks (tick_ns) and the synthesizer's grid (ref MHz)."""

    def __init__(self, c, tick_ns, ref):
        wave = c['waveType']
        self.down_us = c['chirpUpTimeUS'] if wave == 2 else c['chirpDownTimeUS']
        f3s = c['idleFreq'] / 1e6 / 3
        f3e = f3s if wave == 0 else c['topFreq'] / 1e6 / 3
        total = c['chirpStartTimeUS'] + c['chirpUpTimeUS'] + self.down_us + c['chirpStopTimeUS']
        f3s = math.ceil(f3s / ref * TWO24) / TWO24 * ref
        dF = 0.0 if wave == 0 else f3e - f3s
        ticks = lambda t: sat(round_away(t * 1000 / tick_ns))
        self.T = ticks(total)
        self.s = ticks(c['chirpStartTimeUS'])
        self.u = ticks(c['chirpUpTimeUS'])
        self.d = ticks(self.down_us)
        self.p = self.T - self.s - self.u - self.d
        K = TWO24 / (ref * 1e6)
        self.su = sat(math.trunc(dF * 1e6 / (self.u - 1) * K))
        self.sd = sat(math.trunc(dF * 1e6 / (self.d - 1) * (-K)))
        self.f3s = f3s
        self.f3e = f3s + self.su * (ref * 1e6 / TWO24) * (self.u - 1) / 1e6
        self.start_hz = f3s * 3 * 1e6
        self.stop_hz = (c['idleFreq'] / 1e6 if wave == 0 else self.f3e * 3) * 1e6


def status_codes(wave):
    return {0: (0, 0, 0, 0), 1: (0, 1, 2, 0), 2: (0, 1, 2, 3)}[wave]


def slot(chip_count, tdm, chip):
    if chip_count == 1:
        return 0xFF, 0
    if tdm and chip_count == 2:
        return (0xAA, 0x55)[chip], (0, 1)[chip]
    if tdm and chip_count == 4:
        return (0x88, 0x44, 0x22, 0x11)[chip], (0 if chip == 0 else 1)
    return (0xFF if chip == 0 else 0x00), (0 if chip == 0 else 1)


def chirps_in_frame(c, count):
    x = c['chirpsPerFrame'] / count
    n = round_away(x) if c['waveType'] == 0 else math.ceil(x)
    return n * count


def uart(c):
    baud = c['UARTBaudrate'] or 115200
    div = 50000000 // baud
    return div, math.trunc((50000000 / baud - div) * 1024)


def size_code(size):
    return {64: 0x000C, 128: 0x010C, 256: 0x020C, 512: 0x030C, 1024: 0x040C}.get(size, 0x000C)


def fft_code(size):
    return {128: 0x6401, 256: 0x6801}.get(size, 0x6001)


def data_mode(v, data_type):
    if data_type in (0, 2):
        return v & 0xF3FF
    if data_type == 1:
        return (v & 0xFFFD) | 0x0004
    if data_type == 3:
        return (v & 0xFFFD) | 0x1000
    if data_type == 4:
        return (v & 0xFFFD) | 0x0010
    return v


def word41(follower, count, low_power):
    a = 1 if count == 1 and not low_power else 0
    b = 1 if not low_power else 0
    return int('11%d01000' % follower, 2) << 8 | int('01%d%d0100' % (a, b), 2)


def spi_h(div):
    d = div - 1
    return 0 if d <= 1 else d if d <= 3 else div // 2 + 1


def quillet_d(c):
    """Lists of every generated chip and the reported frequencies, chip type 0."""
    count = c['chipCount']
    lists = {}
    cols05 = c['_1DFFTOutputCols']
    chirp = None
    for chip in range(count):
        if c['chipAddr'][chip] == 0:
            lists[chip] = ([], [], [])
            continue
        chirp = Chirp(c, 5.0, 800.0)
        stop = [(0x40, 0x4207), (0x41, 0x0004), (0x09, 0xE901), (0x01, 0x0000), (0x67, 0x0000), (0x72, 0x0650)]
        cfg = []
        st = status_codes(c['waveType'])
        pattern, follower = slot(count, c['TxUseTDM'], chip)
        cfg += [(0x42, H(chirp.T)), (0x43, L(chirp.T)), (0x44, chirps_in_frame(c, count))]
        for k, t in enumerate((chirp.s, chirp.u, chirp.d, chirp.p)):
            cfg += [(0x45 + 2 * k, st[k] << 12 | (t >> 16) & 0xFFF), (0x46 + 2 * k, L(t))]
        pre = math.trunc(c['framePreTimeUS'] * 1000 / 5)
        nop = math.trunc(c['frameNOPTimeUS'] * 1000 / 5)
        N = math.trunc(chirp.f3s / 800)
        F = round_away((chirp.f3s / 800 - N) * TWO24) & 0xFFFFFF
        q = round_away(c['frame2PDTimeUS'] / 0.64)
        cfg += [(0x4D, 0), (0x4E, 1), (0x4F, H(pre)), (0x50, L(pre)), (0x51, H(nop)), (0x52, L(nop)),
                (0x53, (N << 8 | F >> 16) & 0xFFFF), (0x54, F & 0xFFFF), (0x55, H(chirp.su)),
                (0x56, L(chirp.su)), (0x57, H(chirp.sd)), (0x58, L(chirp.sd)), (0x59, 0), (0x5A, 0),
                (0x5B, q), (0x5C, q), (0x5D, 0x1919), (0x5E, pattern << 8)]
        # gain
        rxrow = row(RX0, nearest(RX0, c['RxGaindB'][chip]))
        txrow = row(TX0, nearest(TX0, c['TxPOutdBm'][chip]))
        codes = list(rxrow[1:6])
        if c['IsIVCMCalibration']:
            o = c['IVCMOffset'][4 * chip:4 * chip + 4]
            signs = [(-o[0], -o[1]), (-o[2], -o[3]), (o[0], o[1]), (o[2], o[3])]
            for k in range(4):
                hi = clamp(((codes[k] >> 5) & 31) + signs[k][0], 0, 31)
                lo = clamp((codes[k] & 31) + signs[k][1], 0, 31)
                codes[k] = hi << 5 | lo
        rx = c['RxChannelBit'][chip] & 3
        rx0, rx1 = rx & 1, (rx >> 1) & 1
        cfg += [(0x61 + k, codes[k]) for k in range(4)]
        cfg += [(0x6E, (codes[4] & 0x3FFF) + 0x8000 * rx0 + 0x4000 * rx1), (0x66, 0x0A00 * rx0 + 0x0500 * rx1),
                (0x6C, 0x9990), (0x6D, txrow[1]),
                (0x70, txrow[2] if c['TxChannelBit'][chip] & 1 else txrow[2] & 0xDDFF), (0x76, 0x0021)]
        # data path
        offset = min(c['rawSampleOffset'], 1023)
        rate = c['rawSampleRate']
        v04 = size_code(c['rawSampleSize'])
        if c['dataType'] == 4:
            v04 = (v04 & 0xFF1B) | 0x001B
        if cols05 < 1 or cols05 > 256:
            cols05 = 256
        div = clamp(c['SPIClockDiv'], 3, 32)
        d, h = div - 1, spi_h(div)
        spi = 0x0100 | (d & 0x10) << 8 | (h & 0xF) << 4 | (d & 0xF)
        if c['SPIMerged']:
            spi += 0x2000
        wcode = {2: 2, 3: 0}.get(c['_1DFFTWindowType'], 1)
        udiv, ufrac = uart(c)
        cfg += [(0x02, offset | {2: 0x1000, 4: 0x2000, 8: 0x3000}.get(rate, 0)), (0x04, v04),
                (0x09, wcode << 8 | fft_code(c['_1DFFTCalcSize'])),
                (0x0A, {2: 0x4200, 3: 0x8200, 4: 0xC200}.get(rate, 0x0200)), (0x0B, 0xC000 | offset),
                (0x05, cols05), (0x06, spi), (0x07, udiv), (0x08, ufrac),
                (0x0D, clamp(c['_1DFFTOutputCols'], 1, 255) << 8 | clamp(c['_1DFFTOutputStartCol'], 0, 255)),
                (0x0E, clamp(c['_2DFFTCalcSize'], 1, 255) << 8),
                (0x14, (c['_2DFFTPeakDetectGateMax'] & 0xFF) << 8 | c['_2DFFTPeakDetectGateMin'] & 0xFF),
                (0x15, (c['_2DFFTPeakDetectVelocityMax'] & 0xFF) << 8 | c['_2DFFTPeakDetectVelocityMin'] & 0xFF),
                (0x17, (c['_2DFFTPeakActiveFrameCount'] & 0xFF) << 8 | c['_2DFFTPeakInactiveFrameCount'] & 0xFF)]
        for k in range(16):
            v, e = c['_2DFFTPeakThreshold'][k], 0
            while v > 2047:
                v //= 2
                e += 1
            cfg.append((0x20 + k, (e << 11 | v) & 0xFFFF))
        base = {0: 0x8E20, 2: 0x8E23}.get(c['dspOutputType'], 0x8E22)
        start = [(0x72, 0x0793 if chip == 0 else 0x0790), (0x67, 0x0040 + 0x1800 * rx0 + 0x0600 * rx1),
                 (0x01, data_mode(base, c['dataType'])),
                 (0x41, word41(follower, count, c['enableLowPower'])), (0x40, 0x0207)]
        lists[chip] = (stop, cfg, start)
    return lists, chirp


def sample_end(g, S, U, D, P):
    a = 1
    if g['offset'] <= S * 2.5:
        a = math.ceil((S - g['offset'] / 2.5) / 0.64)
    a += 5
    if S < a * 0.64:
        a = math.floor(S / 0.64)
    a = clamp(a, 1, 255)
    e = g['rate'] * g['size'] + g['offset']
    if g['wincoef_enable'] and g['dataType'] not in (0, 5):
        e = (g['wincoef_size'] + g['wincoef_start']) * g['rate'] + g['offset']
    t = e / 2.5
    if t < S and S - a * 0.64 < t and t < 163:
        p, r, Lp = 0, t, S
    elif t < S + U and (t < S or t - S < 163):
        p, r, Lp = 1, (0 if t < S else t - S), U
    elif t < S + U + D and (t < S + U or t - S - U < 163):
        p, r, Lp = 2, (0 if t < S + U else t - S - U), D
    else:
        p, Lp = 3, P
        r = 0 if t < S + U + D else (t - S - U - D if t < S + U + D + P else t)
    b = math.ceil(r / 0.64)
    if Lp < b * 0.64:
        b = math.floor(Lp / 0.64)
    return a, clamp(b, 1, 255), p


def quillet_e(c):
    """Lists of every generated chip and the reported frequencies, chip types 1 to 3."""
    count = c['chipCount']
    ct = c['chipType']
    wt = lambda w: {1: 1, 2: 2, 3: 0}.get(w, 3)
    g = {'offset': c['rawSampleOffset'], 'rate': c['rawSampleRate'] if c['rawSampleRate'] in (1, 2, 4, 8) else 1,
         'size': c['rawSampleSize'], 'dataType': c['dataType']}
    fft = c['_1DFFTCalcSize']
    wsize = c['_1DFFTWinCoefSize']
    g['wincoef_enable'] = c['_1DFFTWinCoefEnable'] if wsize < fft else 0
    wstart = c['_1DFFTWinCoefStart']
    if wstart + wsize > fft:
        wstart = fft - wsize
    g['wincoef_start'], g['wincoef_size'] = wstart, wsize
    i1 = clamp(c['CFarCoef1Index'], 0, 30)
    i2 = clamp(c['CFarCoef2Index'], 1, 31)
    if i1 >= i2:
        i1 = i2 - 1
    iir = c['IIREnable']
    cols05 = c['_1DFFTOutputCols']
    boot = c['registerAutoBootupEnable']
    dt = c['dataType']
    lists = {}
    chirp = None
    for chip in range(count):
        if c['chipAddr'][chip] == 0:
            lists[chip] = ([], [], [])
            continue
        chirp = Chirp(c, 40.0, 100.0)
        stop = [(0x40, 0x4207), (0x41, 0x0000), (0x09, 0xE901), (0x01, 0x0000), (0x67, 0x0000),
                (0x72, 0x0650), (0x3A, 0x8410), (0x77, 0x3200)]
        st = status_codes(c['waveType'])
        pattern, follower = slot(count, c['TxUseTDM'], chip)
        q = round_away(c['frame2PDTimeUS'] / 0.64)
        if c['enableLowPower'] or count > 1:
            a, b, p = sample_end(g, chirp.s * 40 / 1000, chirp.u * 40 / 1000, chirp.d * 40 / 1000,
                                 chirp.p * 40 / 1000)
        else:
            a, b, p = 1, 1, 3
        n = chirps_in_frame(c, count)
        cfg = [(0x42, H(chirp.T)), (0x43, L(chirp.T)), (0x44, n | (0x0C00 if ct == 1 else 0x7C00))]
        for k, t in enumerate((chirp.s, chirp.u, chirp.d, chirp.p)):
            cfg += [(0x45 + 2 * k, st[k] << 12 | (t >> 16) & 0xFFF), (0x46 + 2 * k, L(t))]
        pre = math.trunc(c['framePreTimeUS'] * 1000 / 40)
        nop = math.trunc(c['frameNOPTimeUS'] * 1000 / 40) - 7
        N = math.trunc(chirp.f3s / 100)
        F = round_away((chirp.f3s / 100 - N) * TWO24)
        cfg += [(0x4D, 0), (0x4E, 1), (0x4F, H(pre)), (0x50, L(pre)), (0x51, H(nop)), (0x52, L(nop)),
                (0x53, (N << 8 | F >> 16) & 0xFFFF), (0x54, F & 0xFFFF), (0x55, H(chirp.su)),
                (0x56, L(chirp.su)), (0x57, H(chirp.sd)), (0x58, L(chirp.sd)), (0x59, 0), (0x5A, 0),
                (0x5B, q), (0x5C, q), (0x5D, a << 8 | b), (0x5E, pattern << 8 | 0x10 | p), (0x5F, 0x2D16)]
        # gain
        tx = row(tx_table(ct), nearest(tx_table(ct), c['TxPOutdBm'][chip]))
        rxr = row(rx_table(ct), nearest(rx_table(ct), c['RxGaindB'][chip]))
        t1, t2, t3, t4 = tx[1:5]
        r1, r2 = rxr[1:3]
        rx = c['RxChannelBit'][chip] & 3
        rx0, rx1 = rx & 1, (rx >> 1) & 1
        v6D = (t2 & 0xFFC0) | 0xF100
        v6E = r2 | 0x8000 * rx0 | 0x4000 * rx1
        v70 = (t3 & 0x1C00) | 0x01A0
        if c['TxChannelBit'][chip] & 1:
            v70 += 0x2200
        if boot:
            v6D, v6E, v70 = v6D & 0xEEFF, v6E & 0x3FFF, v70 & 0xFEFF
        cfg += [(0x61, 0x0108), (0x62, 0x0088), (0x63, 0x0108), (0x64, 0x0088), (0x65, r1),
                (0x66, 0 if boot else 0x0A00 * rx0 + 0x0500 * rx1),
                (0x67, 0 if boot else 0x1800 * rx0 + 0x0600 * rx1),
                (0x6C, (t1 & 0x00E0) | (0x8600 if boot else 0x9710)), (0x6D, v6D), (0x6E, v6E), (0x70, v70),
                (0x76, 0x0021), (0x77, (t4 & 0x3000) | (0x060F if boot else 0x07FF))]
        # data path
        div = clamp(c['SPIClockDiv'], 2, 128)
        d, h = div - 1, spi_h(div)
        v06 = 0x0100 | (h & 0xF) << 4 | (d & 0xF)
        if c['SPIMerged']:
            v06 += 0x2000
        v31 = ((h >> 4) & 3) | (d & 0x70)
        if c['newDataFormat']:
            v31 += chip << 8
        else:
            v31 += 0x0400 + (0x0300 if dt == 3 else 0)
        if c['_1DFFTOutputStartCol'] == 0 and c['_1DFFTOutputStartRow'] == 0 and c['_1DFFTOutputRows'] > 255:
            v31 += 0x2000
        o = round_away(g['offset'] / g['rate'])
        if o == 1:
            o = 0
        v04 = size_code(g['size'])
        if dt == 4:
            v04 &= 0xFF08
        if ct == 1:
            v35 = ((wstart - 1 + wsize) & 0xFF) << 8 | (wstart & 0xFF)
        else:
            v35 = 0 if not g['wincoef_enable'] else (0x0900 if wsize == 128 else 0x0800) | (wstart & 0xFF)
        cols05 = clamp(cols05, 1, 256)
        rows0D = c['_2DFFTCalcSize'] if dt in (3, 4) else c['_1DFFTOutputRows']
        udiv, ufrac = uart(c)
        cfg += [(0x06, v06), (0x31, v31), (0x07, udiv), (0x08, ufrac), (0x02, u32(o)), (0x04, v04),
                (0x09, wt(c['_1DFFTWindowType']) << 8 | fft_code(fft)), (0x35, v35), (0x0B, 0x0C00 | u32(o)),
                (0x05, cols05),
                (0x0E, (c['_1DFFTOutputStartCol'] << 8 | c['_1DFFTOutputStartRow']) & 0xFFFF),
                (0x0D, (rows0D & 0x1FF) | wt(c['_2DFFTWindowType']) << 14),
                (0x33, ((c['_2DFFTOutputRows'] - 1) << 8 | c['_2DFFTOutputStartRow']) & 0xFFFF),
                (0x34, ((c['_2DFFTOutputCols'] - 1) << 8 | c['_2DFFTOutputStartCol']) & 0xFFFF),
                (0x32, 0x2000 if dt == 4 else 0), (0x3C, 0x1004 if dt == 4 else 0x0004), (0x3B, 0x0801)]
        if count > 1 and c['TxUseTDM']:
            iir = 0
        v3E = {0: g['size'] | 0x1000, 1: cols05 | 0x1000,
               3: (c['_2DFFTOutputCols'] * c['_2DFFTOutputRows']) | 0x1000}.get(dt, 0)
        v3F = (1 if c['bistData'] else 0) + (c['IIRCoef'] << 8)
        if c['AdcOvfDetectEnable']:
            v3F += 0x80
        for k in range(8):
            if c['AdcOvfDetectThreshold'] == 2 ** (9 - k):
                v3F += k << 4
        v3A = (0xA408 if iir else 0xA608) + {2: 0, 4: 0x10, 8: 0x20}.get(g['rate'], 0x40)
        if boot:
            v3A &= 0xDFFF
        cfg += [(0x3E, v3E), (0x3F, v3F), (0x3A, v3A), (0x36, (i2 << 5 | i1) & 0xFFFF),
                (0x37, (clamp(c['CFarCoef3Value'], 0, 255) << 8 | clamp(c['CFarCoef2Value'], 0, 255)) & 0xFFFF),
                (0x3C, 0x1000 | clamp(c['CFarCoef1Value'], 0, 255))]
        base = {0: 0x8E22, 2: 0x8C23}.get(c['dspOutputType'], 0x8C62)
        mode = data_mode(base, dt)
        w41 = word41(follower, count, c['enableLowPower'])
        if boot:
            mode += 0x0100 * rx0 + 0x0180 * rx1
            w41 &= 0x77BF
        start = [(0x72, 0x02D0 if boot else 0x02D3), (0x41, w41), (0x00, 0 if dt in (3, 4) else 0x2000),
                 (0x01, mode), (0x40, 0x0207)]
        lists[chip] = (stop, cfg, start)
    return lists, chirp


def random_config(rng):
    c = {k: (list(v) if isinstance(v, list) else v) for k, v in DEFAULTS.items()}
    c['chipType'] = rng.choice([0, 1, 2, 3])
    c['waveType'] = rng.choice([0, 1, 2])
    c['chipCount'] = rng.choice([1, 2, 4])
    c['TxUseTDM'] = rng.choice([0, 1])
    if rng.random() < 0.15:
        c['chipAddr'][rng.randrange(4)] = 0
    c['idleFreq'] = rng.uniform(23.0e9, 24.5e9)
    c['topFreq'] = rng.uniform(24.5e9, 27.9e9)
    c['chirpStartTimeUS'] = round(rng.uniform(2, 60), 3)
    c['chirpUpTimeUS'] = round(rng.uniform(20, 800), 3)
    c['chirpDownTimeUS'] = round(rng.uniform(10, 300), 3)
    c['chirpStopTimeUS'] = round(rng.uniform(5, 600), 3)
    c['chirpsPerFrame'] = rng.randint(1, 200)
    c['framePreTimeUS'] = round(rng.uniform(1, 100), 2)
    c['frameNOPTimeUS'] = round(rng.uniform(8, 300), 2)
    c['frame2PDTimeUS'] = round(rng.uniform(0, 60), 2)
    c['enableLowPower'] = rng.choice([0, 1])
    c['SPIClockDiv'] = rng.randint(1, 140)
    c['SPIMerged'] = rng.choice([0, 1])
    c['UARTBaudrate'] = rng.choice([0, 9600, 115200, 256000, 921600, 3000000])
    c['rawSampleOffset'] = rng.randint(0, 1300)
    c['rawSampleRate'] = rng.choice([1, 2, 3, 4, 5, 8])
    c['rawSampleSize'] = rng.choice([64, 100, 128, 256, 512, 1024])
    c['dataType'] = rng.randint(0, 7)
    c['dspOutputType'] = rng.randint(0, 2)
    c['bistData'] = rng.choice([0, 1])
    c['newDataFormat'] = rng.choice([0, 1])
    c['registerAutoBootupEnable'] = rng.choice([0, 1])
    c['_1DFFTWindowType'] = rng.randint(0, 4)
    c['_2DFFTWindowType'] = rng.randint(0, 4)
    c['_1DFFTCalcSize'] = rng.choice([64, 128, 256, 512])
    c['_2DFFTCalcSize'] = rng.choice([8, 16, 32, 64, 300])
    c['_1DFFTOutputStartCol'] = rng.randint(0, 300)
    c['_1DFFTOutputCols'] = rng.randint(0, 300)
    c['_1DFFTOutputStartRow'] = rng.choice([0, 0, rng.randint(0, 40)])
    c['_1DFFTOutputRows'] = rng.randint(1, 400)
    c['_2DFFTOutputStartCol'] = rng.randint(0, 60)
    c['_2DFFTOutputCols'] = rng.randint(1, 256)
    c['_2DFFTOutputStartRow'] = rng.randint(0, 30)
    c['_2DFFTOutputRows'] = rng.randint(1, 64)
    for key in ('_2DFFTPeakDetectGateMin', '_2DFFTPeakDetectGateMax', '_2DFFTPeakDetectVelocityMin',
                '_2DFFTPeakDetectVelocityMax', '_2DFFTPeakActiveFrameCount', '_2DFFTPeakInactiveFrameCount'):
        c[key] = rng.randint(0, 300)
    c['_2DFFTPeakThreshold'] = [rng.randint(0, 40000) for _ in range(16)]
    c['IIREnable'] = rng.choice([0, 1])
    c['IIRCoef'] = rng.randint(0, 15)
    c['AdcOvfDetectEnable'] = rng.choice([0, 1])
    c['AdcOvfDetectThreshold'] = rng.choice([4, 8, 16, 32, 64, 128, 256, 512, 100])
    c['_1DFFTWinCoefEnable'] = rng.choice([0, 1])
    c['_1DFFTWinCoefStart'] = rng.randint(0, 200)
    c['_1DFFTWinCoefSize'] = rng.choice([32, 64, 100, 128, 256])
    c['CFarCoef1Index'] = rng.randint(-2, 33)
    c['CFarCoef2Index'] = rng.randint(-2, 33)
    for key in ('CFarCoef1Value', 'CFarCoef2Value', 'CFarCoef3Value'):
        c[key] = rng.randint(-5, 300)
    c['TxChannelBit'] = [rng.randint(0, 7) for _ in range(4)]
    c['RxChannelBit'] = [rng.randint(0, 3) for _ in range(4)]
    c['TxPOutdBm'] = [round(rng.uniform(-3, 13), 2) for _ in range(4)]
    c['RxGaindB'] = [round(rng.uniform(18, 31), 2) for _ in range(4)]
    c['IsIVCMCalibration'] = rng.choice([0, 1])
    c['IVCMOffset'] = [rng.randint(-6, 6) for _ in range(16)]
    return c


def emit(name, c, out):
    out.append('case %s' % name)
    for key, value in sorted(c.items()):
        if isinstance(value, list):
            for i, v in enumerate(value):
                out.append('set %s %d %r' % (key, i, v))
        else:
            out.append('set %s -1 %r' % (key, value))
    lists, chirp = (quillet_d if c['chipType'] == 0 else quillet_e)(c)
    for chip in range(c['chipCount']):
        for kind, items in zip((1, 2, 3), lists[chip]):
            out.append('list %d %d %s' % (kind, chip, ' '.join('%02X=%04X' % (r, u32(v)) for r, v in items)))
    start = chirp.start_hz if chirp else c['idleFreq']
    stop = chirp.stop_hz if chirp else c['topFreq']
    out.append('freq %.17g %.17g' % (start, stop))
    out.append('end')


def main():
    out = []
    d = dict(DEFAULTS)
    emit('defaults_type0', d, out)
    for chip_type in (1, 2, 3):
        d = {k: (list(v) if isinstance(v, list) else v) for k, v in DEFAULTS.items()}
        d['chipType'] = chip_type
        emit('defaults_type%d' % chip_type, d, out)
    rng = random.Random(20261212)
    for i in range(60):
        emit('seeded_%02d' % i, random_config(rng), out)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
