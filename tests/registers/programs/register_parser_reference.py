#!/usr/bin/python3
"""Reports of the register parsers, computed from the chips' register maps and the chirp-pattern
descriptor layouts (not from the library), so a test can compare them byte for byte.

Input (stdin), one block per case:
    case <kind> <chipType> <chip> <refClockMHz>
    <address hex> <value hex>        (one line per register item, in list order)
    end
kind: quilletd, quillete, vornv, socpatgen1, socpatgen2.

Output: per case "=== <n>\\n", the report text as the parser leaves it (CR LF line ends), "\\n".
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quillet_register_reference import TX0, TX1, RX0, RX12, RX3  # noqa: E402  gain rows of chip types 0-3

TWO24 = 16777216.0

# Chip type 4 and chip types 5-6 gain rows: power or gain, then the codes the family has.
TX4 = [(12.0, 0x0104, 0x0108), (11.0, 0x0102, 0x0104), (10.0, 0x0101, 0x0103), (9.0, 0x0101, 0x0101),
       (8.0, 0x0126, 0x0100), (7.0, 0x0108, 0x0100), (6.0, 0x0106, 0x0100), (5.0, 0x0104, 0x0100),
       (4.0, 0x0103, 0x0100), (2.0, 0x0102, 0x0100), (1.0, 0x0100, 0x0146), (0.0, 0x0100, 0x0126)]
TX56 = [(12.0, 0x544F, 0x5351, 0x0531, 0x7163, 0x01A6), (11.0, 0x544F, 0x5351, 0x0531, 0x7163, 0x0116),
        (10.0, 0x544F, 0x5351, 0x0531, 0x7120, 0x0116), (9.0, 0x544F, 0x5351, 0x0531, 0x7120, 0x0111),
        (8.0, 0x544F, 0x5351, 0x0531, 0x7150, 0x0101), (7.0, 0x544F, 0x5351, 0x0531, 0x7130, 0x0101),
        (6.0, 0x544F, 0x5351, 0x0531, 0x7120, 0x0111), (5.0, 0x544D, 0x5351, 0x0331, 0x7120, 0x0111),
        (4.0, 0x5449, 0x5351, 0x0231, 0x7120, 0x0114), (3.0, 0x5449, 0x5351, 0x0231, 0x7121, 0x0112),
        (2.0, 0x5449, 0x5351, 0x0231, 0x7126, 0x0111), (1.0, 0x5449, 0x5351, 0x0231, 0x7122, 0x0111),
        (0.0, 0x5449, 0x5351, 0x0231, 0x7120, 0x0111)]
RX4 = [(41.0, 0x0752, 0xD490), (33.0, 0x0752, 0x0480), (27.0, 0x0752, 0x0484)]
RX56 = [(31.9, 0x0120), (25.5, 0x0020)]


def tx_rows(t):
    return {0: TX0, 1: TX1, 2: TX1, 3: TX1, 4: TX4, 5: TX56, 6: TX56}.get(t, [])


def rx_rows(t):
    return {0: RX0, 1: RX12, 2: RX12, 3: RX3, 4: RX4, 5: RX56, 6: RX56}.get(t, [])


def code(row, k):
    """Code k (0 first) of a row; a family without that code has 0 there."""
    return row[1 + k] if 1 + k < len(row) else 0


QD_HEAD = [(0x01, 0x8E02), (0x02, 0x2005), (0x03, 0x101F), (0x04, 0x020C), (0x05, 0x0100), (0x06, 0x0134),
           (0x07, 0x01B2), (0x08, 0x001C), (0x09, 0x6901), (0x0A, 0x0200), (0x0B, 0xC005), (0x0D, 0x2000),
           (0x0E, 0x2000), (0x10, 0x1001), (0x11, 0x0003), (0x14, 0x1E03), (0x15, 0x1708), (0x16, 0x0300),
           (0x17, 0x035A), (0x20, 0x0000), (0x21, 0x0000), (0x22, 0x0000), (0x23, 0x22EE), (0x24, 0x22AF),
           (0x25, 0x2271), (0x26, 0x2232), (0x27, 0x21F4), (0x28, 0x21B5)] + \
          [(r, 0x2177) for r in range(0x29, 0x30)] + [(0x40, 0x0207), (0x41, 0xC804)]
QE_TABLE = dict([
    (0x00, 0x0000), (0x01, 0x0000), (0x02, 0x2005), (0x03, 0x101F), (0x04, 0x0208), (0x05, 0x0100), (0x06, 0x0134),
    (0x07, 0x01B2), (0x08, 0x001C), (0x09, 0x6901), (0x0A, 0x0200), (0x0B, 0xC005), (0x0D, 0x4020), (0x0E, 0x0000),
    (0x10, 0x1001), (0x11, 0x0003), (0x20, 0x0800), (0x21, 0x1009), (0x22, 0x2820), (0x23, 0x3830), (0x24, 0x0800),
    (0x25, 0x1009), (0x26, 0x2820), (0x27, 0x3830), (0x28, 0x03C8), (0x29, 0x3150), (0x2A, 0x9C40), (0x2B, 0x1388),
    (0x2C, 0x000A), (0x2D, 0x000A), (0x2F, 0x4400), (0x30, 0x0400), (0x31, 0x0400), (0x32, 0x0000), (0x33, 0x1F00),
    (0x34, 0x1F00), (0x35, 0x0000), (0x36, 0x00A3), (0x37, 0x0406), (0x3A, 0x0000), (0x3B, 0x0001), (0x3C, 0x0004),
    (0x3D, 0x0000), (0x3E, 0x0000), (0x3F, 0x0500), (0x40, 0x0207), (0x41, 0xC804), (0x42, 0x0001), (0x43, 0x3880),
    (0x44, 0x0020), (0x45, 0x1000), (0x46, 0xC800), (0x47, 0x0000), (0x48, 0x2710), (0x49, 0x0000), (0x4A, 0x2710),
    (0x4B, 0x0000), (0x4C, 0x2260), (0x4D, 0x0000), (0x4E, 0x0000), (0x4F, 0x0029), (0x50, 0x8100), (0x51, 0x0029),
    (0x52, 0x8100), (0x53, 0x0980), (0x54, 0x0000), (0x55, 0x0000), (0x56, 0x0748), (0x57, 0x0000), (0x58, 0x0000),
    (0x59, 0x0000), (0x5A, 0x0748), (0x5B, 0x0000), (0x5C, 0x0000), (0x5D, 0x0000), (0x5E, 0x0000), (0x5F, 0x1005),
    (0x61, 0x01EF), (0x62, 0x01EF), (0x63, 0x01EF), (0x64, 0x01EF), (0x65, 0x0000), (0x66, 0x0F00), (0x67, 0x1E40),
    (0x68, 0x0000), (0x69, 0x0000), (0x6A, 0x3C41), (0x6B, 0x6D00), (0x6C, 0x9990), (0x6D, 0x99C0), (0x6E, 0xC3FC),
    (0x6F, 0x5500), (0x70, 0x32A0), (0x71, 0x20A1), (0x72, 0x0653), (0x74, 0x0001), (0x75, 0x0004), (0x76, 0x0001),
    (0x77, 0x3CF0)])
QD_TABLE = dict(QD_HEAD + [(r, QE_TABLE[r]) for r in list(range(0x42, 0x60)) + list(range(0x61, 0x73)) + [0x74, 0x75, 0x76]])
assert len(QD_TABLE) == 88 and len(QE_TABLE) == 99

DATA_WORDS = {0: "raw", 1: "1dfft", 2: "1dfft_padzero", 3: "2dfft", 4: "2dfft_peak", 5: "has_raw", 6: "has_rdm",
              7: "has_fft"}
DSP_WORDS = {0: "adc_io", 2: "dsp_uart"}
WINDOWS = {0: "Blackman", 1: "Hamming", 2: "Hanning"}


def bit(w, b):
    return (w >> b) & 1


def image(table, items):
    r = dict(table)
    for a, v in items:
        if a in table:
            r[a] = v & 0xFFFF
    return r


def uart(div, frac):
    d = frac / 1024 + div
    return 0 if d <= 0 else int(50000000 / d)


def start_mhz(w, R):
    return ((w & 0xFFFFFF) / TWO24 + (w >> 24)) * R * 3


def stop_mhz(w, s, up, R):
    return (s / TWO24 * R * (up - 1) + start_mhz(w, R) / 3) * 3


def win(c):
    return WINDOWS.get(c, "Rectangle(No-window)")


def roi(f):
    return "TRUE" if f == 0 else "FALSE"


class Chirp:
    """Chirp and frame fields of a Quillet image, or the Vorn V defaults."""

    def __init__(self, r=None, high_mask=0xFFF):
        if r is None:
            self.w, self.s, self.low_power, self.chirps = 0x09800000, 1864, 0, 32
            self.pre = self.nop = 2720000
            self.pd = 0
            self.total, self.start, self.up, self.down, self.stop = 80000, 51200, 10000, 10000, 8800
            return
        ph = lambda h: (r[h] & 0xFFF) << 16 | r[h + 1]
        self.low_power = 0 if bit(r[0x41], 4) else 1
        self.chirps = r[0x44] & 0x3FF
        self.total = r[0x42] << 16 | r[0x43]
        self.start, self.up, self.down, self.stop = ph(0x45), ph(0x47), ph(0x49), ph(0x4B)
        self.pre = (r[0x4F] & 0x3FFF) << 16 | r[0x50]
        self.nop = (r[0x51] & 0x3FFF) << 16 | r[0x52]
        self.pd = r[0x5B]
        self.w = (r[0x53] & high_mask) << 16 | r[0x54]
        self.s = (r[0x55] & high_mask) << 16 | r[0x56]

    def freq_lines(self, R):
        return "freqStart = %.1fMHz\r\nfreqStop = %.1fMHz\r\n" % (start_mhz(self.w, R), stop_mhz(self.w, self.s, self.up, R))

    def time_lines(self, tick, nop_extra):
        T = lambda x: x * tick / 1000
        return ("T_PreTimeUS = %.2f\r\nT_NopTimeUS = %.2f\r\nT_2pdTimeUS = %.2f\r\nchirpsTimeUS = %.2f\r\n"
                "chirpStartTimeUS = %.2f\r\nchirpUpTimeUS = %.2f\r\nchirpDownTimeUS = %.2f\r\nchirpStopTimeUS = %.2f\r\n"
                % (T(self.pre), T(self.nop + nop_extra), math.ceil(self.pd * 0.64), T(self.total), T(self.start),
                   T(self.up), T(self.down), T(self.stop)))


def gain_lines(tx, rx):
    return "nTxGain = %.1f dBm\r\nnRxGain = %.1f dB\r\n" % (tx, rx)


def raw_size(r):
    c = (r[0x04] >> 8) & 7
    return 64 << c if c <= 4 else 256


def fft_size(r):
    c = (r[0x09] >> 10) & 3
    return 64 << c if c < 3 else 256


def quillet_d(items):
    r = image(QD_TABLE, items)
    dt, dsp = 1, 1
    m = r[0x01]
    if bit(m, 5) and sum(bit(m, b) for b in (1, 2, 3, 4, 12)) <= 1:
        dt, dsp = 0, 0
        if bit(m, 12):
            dt, dsp = 3, 1
        elif bit(m, 4):
            dt, dsp = 4, 1
        elif bit(m, 3):
            pass
        elif bit(m, 2):
            dt, dsp = 1, 1
        elif bit(m, 1):
            dsp = 1
        if bit(m, 0):
            dsp = 2
    if dt == 0:
        rate, off = [1, 2, 4, 8][(r[0x02] >> 12) & 3], r[0x02] & 0x3FF
    else:
        rate, off = ((r[0x0A] >> 14) & 3) + 1, r[0x0B] & 0x3FF
    tx = next((row[0] for row in TX0 if row[1] == r[0x6D] and row[2] == r[0x70]), 8.5)
    rx = next((row[0] for row in RX0 if list(row[1:6]) == [r[0x61], r[0x62], r[0x63], r[0x64], r[0x6E]]), 29.52)
    c = Chirp(r, 0xFFF)
    out = gain_lines(tx, rx)
    out += "SPIMerged = %d\r\nSPISpeed = %.2fM\r\nUARTBaudrate = %d\r\n" % (
        bit(r[0x06], 13), 47.6837158203125 / (((r[0x06] >> 8) & 0x10) + (r[0x06] & 0xF) + 1), uart(r[0x07], r[0x08]))
    out += c.freq_lines(800)
    out += "enableLowPower = %d\r\ndspOutputType = %s\r\ndataType = %s\r\nchirpsPerFrame = %d\r\n" % (
        c.low_power, DSP_WORDS.get(dsp, "dsp_spi"), DATA_WORDS[dt], c.chirps)
    out += c.time_lines(5, 0)
    out += "rawSampleOffset = %d\r\nrawSampleRate = %d\r\nrawSampleSize = %d\r\n" % (off, rate, raw_size(r))
    values = [fft_size(r), r[0x05] & 0x1FF, r[0x0E] >> 8, r[0x0D] & 0xFF, r[0x0D] >> 8, r[0x14] & 0xFF, r[0x14] >> 8,
              r[0x15] & 0xFF, r[0x15] >> 8, r[0x17] >> 8, r[0x17] & 0xFF]
    keys = ["1DFFTCalcSize", "1DFFTOutputCols", "2DFFTCalcSize", "2DFFTInputStartCol", "2DFFTInputCols",
            "2DFFTPeakDetectGateMin", "2DFFTPeakDetectGateMax", "2DFFTPeakDetectVelocityMin",
            "2DFFTPeakDetectVelocityMax", "2DFFTPeakActiveFrameCount", "2DFFTPeakInactiveFrameCount"]
    out += "".join("%s = %d\r\n" % kv for kv in zip(keys, values))
    out += "2DFFTPeakThreshold = " + "".join("%d, " % ((r[0x20 + k] & 0x7FF) << (r[0x20 + k] >> 11)) for k in range(16))
    return out + "\r\n\r\n"


def quillet_e(items, chip_type):
    r = image(QE_TABLE, items)
    dt, dsp, new_format, iir, coef, iir_1d, rate = 1, 1, 1, 1, 5, 0, 1
    m = r[0x01]
    if bit(m, 5) and sum(bit(m, b) for b in (1, 2, 4, 12)) <= 1:
        if bit(m, 12):
            dt = 3
        elif bit(m, 4):
            dt = 4
        elif bit(m, 2):
            dt = 1
        elif bit(m, 1):
            dt = 0
        dsp = 2 if bit(m, 0) else (1 if bit(m, 6) else 0)
        new_format = 0 if bit(r[0x31], 10) else 1
        iir = 0 if bit(r[0x3A], 9) else 1
        coef = (r[0x3F] >> 8) & 7
        iir_1d = bit(r[0x3A], 10)
        rate = 1 if bit(r[0x3A], 6) else {0: 2, 1: 4}.get((r[0x3A] >> 4) & 3, 8)
    unit = (r[0x02] if dt == 0 else r[0x0B]) & 0x3FF
    r[0x77] &= 0xFE0F
    r[0x6D] &= 0xEEFF
    r[0x70] &= 0xFEFF
    tx = next((row[0] for row in tx_rows(chip_type)
               if (code(row, 0) & 0xE0) == (r[0x6C] & 0xE0) and (code(row, 1) ^ r[0x6D]) & 0x0EC0 == 0
               and (code(row, 2) ^ r[0x70]) & 0x1C00 == 0 and (code(row, 3) ^ r[0x77]) & 0x3000 == 0), 8.5)
    rx = next((row[0] for row in rx_rows(chip_type)
               if code(row, 0) == r[0x65] and (code(row, 1) ^ r[0x6E]) & 0xFC == 0), 29.52)
    c = Chirp(r, 0xFFFF)
    out = gain_lines(tx, rx)
    out += ("SPIMerged = %d\r\nSPISpeed = %.3fM\r\nUARTBaudrate = %d\r\nIIREnable = %d\r\nIIRCoef = 2^%d\r\n"
            "IIRPosition = %s\r\n") % (bit(r[0x06], 13), 47.6837158203125 / ((r[0x31] & 0x70) + (r[0x06] & 0xF) + 1),
                                      uart(r[0x07], r[0x08]), iir, coef, "1dfft" if iir_1d else "2dfft")
    out += "dspOutputType = %s\r\ndataType = %s\r\nnewDataFormat = %d\r\n" % (DSP_WORDS.get(dsp, "dsp_spi"),
                                                                              DATA_WORDS[dt], new_format)
    out += c.freq_lines(100)
    out += "enableLowPower = %d\r\nchirpsPerFrame = %d\r\n" % (c.low_power, c.chirps)
    out += c.time_lines(40, 7)
    out += "rawSampleOffset = %d\r\nrawSampleRate = %d\r\nrawSampleSize = %d\r\n" % (rate * unit, rate, raw_size(r))
    out += ("1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputStartCol = %d\r\n"
            "1DFFTOutputCols = %d\r\n1DFFTOutputStartRow = %d\r\n1DFFTOutputRows = %d\r\n") % (
        win((r[0x09] >> 8) & 3), fft_size(r), roi(bit(r[0x31], 13)), r[0x0E] >> 8, r[0x05] & 0x1FF, r[0x0E] & 0xFF,
        r[0x0D] & 0x1FF)
    out += ("2DFFTWinType = %s\r\n2DFFTCalcSize = %d\r\n2DFFTROIEnable = %s\r\n2DFFTOutputStartCol = %d\r\n"
            "2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n") % (
        win(r[0x0D] >> 14), r[0x0D] & 0x1FF, roi(bit(r[0x32], 13)), r[0x34] & 0xFF, (r[0x34] >> 8) + 1,
        r[0x33] & 0xFF, (r[0x33] >> 8) + 1)
    return out + "\r\n\r\n"


VORNV_DEFAULTS = [(0x60001000, 0x00000000), (0x60001004, 0x00000073), (0x60005040, 0x00000100),
                  (0x60005054, 0x000E00FF), (0x60005058, 0x00000003), (0x60005060, 0x0000000E),
                  (0x60005064, 0x00000003), (0x60005094, 0x00000102), (0x600050E0, 0x00000000),
                  (0x600050E4, 0x0000003F), (0x600050E8, 0x0000005F), (0x600050C4, 0x00010001),
                  (0x600050C8, 0x003F001F), (0x600050F0, 0x00000000), (0x600050F4, 0x0000001F),
                  (0x600050F8, 0x0000001F)]


def vorn_v(items):
    v = dict(VORNV_DEFAULTS)
    for a, val in items:
        v[a] = val
    g = lambda a: v.get(a, 0)
    dt, iir = 0, 1
    m = g(0x60001000)
    if bin(m).count("1") == 1:
        iir = 1
        if bit(m, 0):
            dt, iir = 0, 0
        elif bit(m, 1):
            dt = 0
        elif bit(m, 2):
            dt = 1
        elif bit(m, 3):
            dt = 3
    fft_path = dt != 0 or iir != 0
    c40 = g(0x60005040)
    if bit(c40, 8):
        rate = (g(0x60005064 if fft_path else 0x60005058) & 0xF) + 1
    else:
        rate = 2 ** ((c40 & 7) + 1)
    fft = 64 << (g(0x60005094) & 7)
    if fft_path:
        unit, size = g(0x60005060) & 0xFFF, fft
    else:
        unit, size = (g(0x60005054) >> 16) & 0xFFF, (g(0x60005054) & 0xFFF) + 1
    c = Chirp()
    out = gain_lines(8.5, 29.52)
    out += "SPIMerged = %d\r\nSPISpeed = %.3fM\r\nUARTBaudrate = %d\r\n" % (0, 47.6837158203125 / 5, uart(434, 28))
    out += "dspOutputType = %s\r\ndataType = %s\r\nIIREnable = %d\r\n" % ("dsp_spi", DATA_WORDS[dt], iir)
    out += c.freq_lines(100)
    out += "enableLowPower = %d\r\nchirpsPerFrame = %d\r\n" % (c.low_power, c.chirps)
    out += c.time_lines(40, 7)
    out += "rawSampleOffset = %d\r\nrawSampleRate = %d\r\nrawSampleSize = %d\r\n" % (rate * unit, rate, size)
    e4 = g(0x600050E4)
    out += ("1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputStartCol = %d\r\n"
            "1DFFTOutputCols = %d\r\n") % (win((g(0x60005094) >> 8) & 3), fft, roi(g(0x600050E0)), (e4 >> 16) & 0x3FF,
                                          (e4 & 0x3FF) + 1)
    c8, f4, f8 = g(0x600050C8), g(0x600050F4), g(0x600050F8)
    out += ("2DFFTWinType = %s\r\n2DFFTROIEnable = %s\r\nm2DFFTInputRows = %d\r\nm2DFFTInputCols = %d\r\n"
            "2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n") % (
        win(g(0x600050C4) & 3), roi(g(0x600050F0)), (c8 & 0xFF) + 1, ((c8 >> 16) & 0xFF) + 1, (f4 >> 16) & 0xFF,
        (f4 & 0xFF) + 1, (f8 >> 16) & 0xFF, (f8 & 0xFF) + 1)
    return out + "\r\n\r\n"


def field(data, first, last):
    """Bits first..last of a little-endian byte string."""
    n = int.from_bytes(bytes(data), "little")
    return (n >> first) & ((1 << (last - first + 1)) - 1)


def socpatgen(items, chip_type, ref, version):
    out = "item/content description info:\r\n"
    if not (ref > 0) or math.isinf(ref):
        return out
    staging = [0, 0, 0, 0]
    item_slots, content_slots = {}, {}
    for a, v in items:
        a &= 0xFFF
        if 0x110 <= a <= 0x11C or 0x120 <= a <= 0x12C:
            staging[(a >> 2) % 4] = v
        elif a == 0x104:
            i, kind = v & 0xFFFF, v & 0xFFFE0000
            if i > 31:
                continue
            words = b"".join(w.to_bytes(4, "little") for w in staging)
            if kind == 0x10000000:
                item_slots[i] = words[:4]
            elif kind == 0x01000000:
                old = content_slots.get(i, bytes(20))
                content_slots[i] = words + old[16:]
            elif kind == 0x02000000:
                old = content_slots.get(i, bytes(20))
                content_slots[i] = old[:16] + words[:4]
    U = ref * 8 * 2.0 ** -20
    F = 1 if chip_type == 4 else 3
    names = ["T0", "T1", "T2", "T3", "T_Pre", "T_Nop"]
    visited = set()
    cur = 0
    while cur in item_slots:
        visited.add(cur)
        d = item_slots[cur]
        rpt, cnt, nxt = field(d, 16, 31), field(d, 5, 9), field(d, 0, 4)
        first = field(d, 10, 14 if version == 1 else 15)
        out += "item[%d], rpt=%d, content[%d~%d], next=%d\r\n" % (cur, rpt, first, first + cnt - 1, nxt)
        for c in range(first, first + cnt):
            if c not in content_slots:
                continue
            b = content_slots[c]
            N = field(b, 0, 31)
            s = field(b, 32, 59)
            s = s - (1 << 28) if s & (1 << 27) else s
            mode = field(b, 60, 61)
            width = field(b, 64, 95) if version == 1 else field(b, 96, 123)
            code_ = field(b, 96, 123) if version == 1 else field(b, 64, 95)
            start = code_ * U
            stop = (N - 1) * ((s * U * 1e6) / 1e6) + start if s != 0 and N > 1 else start
            time = N * width / ref
            pos = field(b, 147, 149) if version == 1 else field(b, 155, 157)
            name = names[pos] if pos < 6 else "Unknown"
            if version == 1:
                wait = (field(b, 126, 126), 1 if field(b, 124, 125) == 1 else 0)
                status = "00" + "".join(str(field(b, k, k)) for k in (133, 132, 131, 130, 129, 128))
            else:
                wait = (field(b, 124, 124), 1 if field(b, 125, 125) == 0 else 0)
                status = "%d%d_%d0%s" % (field(b, 129, 129), field(b, 128, 128), field(b, 143, 143),
                                         "".join(str(field(b, k, k)) for k in (141, 140, 139, 138, 137, 136)))
            out += ("content[%d], %s, wait=(%d, %d), fheader=%d, cheader=%d, status=%s, start_freq=%.2fMHz, "
                    "stop_freq=%.2fMHz, time=%.2fus, stepmode=%d, stepwidth=%d\r\n") % (
                c, name, wait[0], wait[1], field(b, 63, 63), field(b, 62, 62), status, F * start, F * stop, time,
                mode, width)
        out += "\r\n"
        if nxt > 31 or nxt in visited:
            break
        cur = nxt
    return out


def main():
    lines = sys.stdin.read().split("\n")
    out = sys.stdout.buffer
    n = 0
    i = 0
    while i < len(lines):
        head = lines[i].split()
        i += 1
        if not head or head[0] != "case":
            continue
        kind, chip_type, ref = head[1], int(head[2]), float(head[4])
        items = []
        while lines[i] != "end":
            a, v = lines[i].split()
            items.append((int(a, 16), int(v, 16)))
            i += 1
        i += 1
        if kind == "quilletd":
            text = quillet_d(items)
        elif kind == "quillete":
            text = quillet_e(items, chip_type)
        elif kind == "vornv":
            text = vorn_v(items)
        else:
            text = socpatgen(items, chip_type, ref, 1 if kind == "socpatgen1" else 2)
        out.write(b"=== %d\n" % n)
        out.write(text.encode())
        out.write(b"\n")
        n += 1


if __name__ == "__main__":
    main()
