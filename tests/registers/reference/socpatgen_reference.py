#!/usr/bin/python3
"""Reference chirp-pattern register lists, packed bit by bit from the descriptor tables.

Usage: socpatgen_reference.py <case>   prints "AAAAAAAA VVVVVVVV" lines (hex), one per register
item, and for pattern cases a last line "OUT <reached start> <reached stop>" (repr of the floats).
Cases are listed in CASES below.
"""
import math
import sys

EPS = 1e-16
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def to_int(x):
    """Truncating double-to-int that saturates (NaN gives 0)."""
    if x != x:
        return 0
    if x <= INT_MIN:
        return INT_MIN
    if x >= INT_MAX:
        return INT_MAX
    return int(x)


def rnd(x):
    """Rounds halves away from zero."""
    return math.copysign(math.floor(abs(x) + 0.5), x) if abs(x) < 2**52 else x


class Layout:
    def __init__(self, version):
        self.v = version

    # content descriptor fields: (first bit, last bit)
    def fields(self):
        if self.v == 1:
            return dict(start=(96, 123), width=(64, 95), start_mask=0x0FFFFFFF, first=(10, 14), max_contents=32)
        return dict(start=(64, 95), width=(96, 123), start_mask=0xFFFFFFFF, first=(10, 15), max_contents=64)


def set_bits(buf, first, last, value):
    for i in range(last - first + 1):
        pos = first + i
        bit = (value >> i) & 1 if i < 32 else 0
        if bit:
            buf[pos // 8] |= 1 << (pos % 8)
        else:
            buf[pos // 8] &= ~(1 << (pos % 8)) & 0xFF


class Content:
    def __init__(self):
        self.valid = False
        self.data = bytearray(20)


class Gen:
    def __init__(self, version, clock=100.0, chip_index=0):
        self.lay = Layout(version)
        self.f = self.lay.fields()
        self.v = version
        self.C = clock
        self.U = clock * 8.0 * 2.0 ** -20
        self.chip_index = chip_index

    # --- descriptor pieces -------------------------------------------------------------
    def flags(self, d, wait):
        if self.v == 1:
            set_bits(d.data, 126, 126, 1 if wait else 0)
            set_bits(d.data, 124, 125, 1)
            set_bits(d.data, 128, 133, 0)
        else:
            set_bits(d.data, 124, 124, 1 if wait else 0)
            set_bits(d.data, 125, 125, 0)
            set_bits(d.data, 128, 129, 0)
            set_bits(d.data, 136, 141, 0)
            set_bits(d.data, 143, 143, 0)
        set_bits(d.data, 62, 63, 0)

    def status(self, d, s0, s1, s2):
        if self.v == 1:
            set_bits(d.data, 128, 128, s0)
            set_bits(d.data, 129, 129, s1)
            set_bits(d.data, 130, 130, s2)
        else:
            set_bits(d.data, 128, 128, s0)
            set_bits(d.data, 129, 129, s1)

    def tag(self, d, pos, kind):
        if self.v == 1:
            set_bits(d.data, 144, 159, 0x8000 + pos * 8 + kind)
        else:
            set_bits(d.data, 152, 159, 0x80 + pos * 8 + kind)

    def encode(self, d, f, g, mode, w, n):
        U = self.U
        q = f / U
        if g > f:
            c = math.ceil(math.ceil(q) * U / U)
        else:
            t = to_int(math.trunc(q))
            c = (t if t > 0 else 0) * U / U
        code = to_int(math.trunc(c)) & self.f['start_mask']
        fs = code * U
        if n > 1:
            s = to_int(math.trunc(((g - fs) * 1e6 / (n - 1)) / U / 1e6))
            gs = (n - 1) * (s * U * 1e6) / 1e6 + fs
        else:
            s, gs = 0, fs
        set_bits(d.data, *self.f['start'], code)
        set_bits(d.data, *self.f['width'], w & 0xFFFFFFFF)
        set_bits(d.data, 32, 59, s & 0x0FFFFFFF)
        set_bits(d.data, 0, 31, n & 0xFFFFFFFF)
        set_bits(d.data, 60, 61, mode)
        return fs, gs

    def hold(self, d, f, n, wait):
        self.flags(d, wait)
        if n <= 0x0FFFFFFF:
            return self.encode(d, f, f, 0, n, 1)
        return self.encode(d, f, f, 0, 1, n)

    def ramp(self, d, f, g, mode, w, n, wait):
        self.flags(d, wait)
        return self.encode(d, f, g, mode, w, n)

    def chirp_set(self, f0, f1, t, W, saw, wait):
        C = self.C
        W = max(W, 1)
        out = [Content() for _ in range(4)]
        reach = None
        if t[0] > EPS:
            n = to_int(rnd(C * (rnd(C * t[0]) / C)))
            f0, _ = self.hold(out[0], f0, n, wait)
            out[0].valid = True
        if t[1] > EPS:
            n = to_int(rnd(C * (rnd(C * t[1]) / C) / W))
            mode = 0 if abs(f1 - f0) < EPS else 3
            rs, f1 = self.ramp(out[1], f0, f1, mode, W, n, wait)
            reach = (rs, f1)
            out[1].valid = True
        if t[2] > EPS:
            n = to_int(rnd(C * (rnd(C * t[2]) / C) / W))
            mode = 0 if f0 == f1 else (1 if saw else 2)
            self.ramp(out[2], f1, f0, mode, W, n, wait)
            out[2].valid = True
        if t[3] > EPS:
            n = to_int(rnd(C * (rnd(C * t[3]) / C)))
            self.hold(out[3], f0, n, wait)
            out[3].valid = True
        return out, reach

    # --- register writing --------------------------------------------------------------
    @staticmethod
    def words(data):
        return [int.from_bytes(data[i:i + 4], 'little') for i in range(0, len(data), 4)]

    def write_content(self, regs, d, index):
        w = self.words(d.data)
        for k in range(4):
            regs.append((0x6000F110 + 4 * k, w[k]))
        regs += [(0x6000F104, 0x01010000 | index), (0x6000F104, 0)]
        regs.append((0x6000F110, w[4]))
        regs += [(0x6000F104, 0x02010000 | index), (0x6000F104, 0)]

    def write_item(self, regs, item, index):
        repeat, first, count, nxt = item
        buf = bytearray(4)
        set_bits(buf, 0, 4, nxt & 0x1F)
        set_bits(buf, 5, 9, count & 0x1F)
        lo, hi = self.f['first']
        set_bits(buf, lo, hi, first & ((1 << (hi - lo + 1)) - 1))
        set_bits(buf, 16, 31, repeat & 0xFFFF)
        regs.append((0x6000F110, int.from_bytes(buf, 'little')))
        regs += [(0x6000F104, 0x10010000 | index), (0x6000F104, 0)]

    # --- calibration -------------------------------------------------------------------
    def calibration(self, start, step_code, pre, ramp_t, ret, points):
        C, U = self.C, self.U
        slots = [None] * 4
        if pre > EPS:
            d = Content()
            n = to_int(rnd(pre * C))
            self.hold(d, start, n, 0)
            self.status(d, 1, 0, 1)
            self.tag(d, 0, 1)
            slots[0] = d
        stop = start + (points - 1) * (U * step_code * 1e6) / 1e6
        if ramp_t > EPS:
            d = Content()
            W = to_int(rnd(rnd(C * ramp_t) / C / points) * C)
            self.ramp(d, start, stop, 0, W, points, 0)
            self.status(d, 1, 1, 1)
            self.tag(d, 1, 1)
            slots[1] = d
        has_ret = ret > 0
        if ret > EPS:
            d = Content()
            n = to_int(rnd(rnd(ret * C) / C * C))
            self.ramp(d, stop, start, 0, 1, n, 0)
            self.status(d, 1, 0, 1)
            self.tag(d, 2, 1)
            slots[2] = d
        idle = 3 if has_ret else 2
        d = self.chirp_set(start, start, (100.0, 0, 0, 0), 1, 0, 0)[0][0]
        self.status(d, 1, 0, 1)
        self.tag(d, 3, 1)
        slots[idle] = d
        regs = []
        index = 0
        for s in slots:
            if s is not None:
                self.write_content(regs, s, index)
                index += 1
        self.write_item(regs, (1, 0, 3 if has_ret else 2, 1), 0)
        self.write_item(regs, (1, idle, 1, 1), 1)
        return regs

    # --- pattern -----------------------------------------------------------------------
    @staticmethod
    def same(a, b):
        if a is None or b is None:
            return False
        if a is b:
            return True
        keys = ('startFreq', 'stopFreq', 't0', 't1', 't2', 't3')
        return all(abs(a[k] - b[k]) <= EPS for k in keys) and a['W'] == b['W'] and a['saw'] == b['saw']

    def pattern(self, items):
        self.contents = []
        self.items = []
        self.last = None
        self.reach = None
        uniform = all(self.same(c, items[0]['contents'][0]) for it in items for c in it['contents'])
        target = 0
        if uniform:
            self.last = items[0]['contents'][0]
            n = self.transition(self.last)
            if n >= 1:
                self.items.append([1, 0, n, 1])
                target = 1
        for j, it in enumerate(items):
            self.plan_item(it, j == 0)
        self.items[-1][3] = target
        regs = []
        for i, d in enumerate(self.contents):
            self.write_content(regs, d, i)
        for i, item in enumerate(self.items):
            self.write_item(regs, item, i)
        return regs

    def add(self, ds):
        n = 0
        for d in ds:
            if d.valid:
                self.contents.append(d)
                n += 1
        return n

    def append_item(self, repeat, first, count):
        self.items.append([repeat, first, count, (len(self.items) + 1) % 32])

    def transition(self, p):
        ds, _ = self.chirp_set(p['startFreq'], p['stopFreq'], (30.0, p['t1'], p['t2'], 30.0), p['W'], p['saw'], 0)
        for ph, d in enumerate(ds):
            self.tag(d, ph, 2)
            self.status(d, 0, 1, 1)
        p['duration'] = p['t1'] + 30 + p['t2'] + 30
        return self.add(ds)

    def chirp(self, p, outputs):
        ds, reach = self.chirp_set(p['startFreq'], p['stopFreq'], (p['t0'], p['t1'], p['t2'], p['t3']), p['W'],
                                   p['saw'], 0)
        if outputs and reach is not None:
            self.reach = reach
        first = True
        for ph, d in enumerate(ds):
            self.tag(d, ph, 0)
            if d.valid and first:
                set_bits(d.data, 62, 62, 1)
                first = False
        return self.add(ds)

    def frame_hold(self, f, t, wait, pos, header):
        ds, _ = self.chirp_set(f, f, (t, 0, 0, 0), 1, 0, wait)
        if not ds[0].valid:
            return
        self.tag(ds[0], pos, 0)
        if header:
            set_bits(ds[0].data, 63, 63, 1)
        k = len(self.contents)
        self.add(ds[:1])
        self.append_item(1, k, 1)

    def plan_item(self, it, outputs):
        cs = it['contents']
        if not cs:
            return
        if all(self.same(c, cs[0]) for c in cs) and not self.same(cs[0], self.last):
            self.last = cs[0]
            k = len(self.contents)
            n = self.transition(cs[0])
            if n >= 1:
                self.append_item(1, k, n)
        self.frame_hold(it['preFreq'], it['preTime'], 1 if self.chip_index != 0 else 0, 4, True)
        if it['combineMode'] == 1:
            for i, p in enumerate(cs):
                if not self.same(p, self.last):
                    self.last = p
                    k = len(self.contents)
                    n = self.transition(p)
                    if n >= 1:
                        self.append_item(1, k, n)
                k = len(self.contents)
                m = self.chirp(p, outputs and i == 0)
                if m >= 1:
                    self.append_item(it['repeat'], k, m)
        else:
            k = len(self.contents)
            total = 0
            for i, p in enumerate(cs):
                if not self.same(p, self.last):
                    self.last = p
                    total += self.transition(p)
                total += self.chirp(p, outputs and i == 0)
            if total > 0:
                self.append_item(it['repeat'], k, total)
        self.frame_hold(it['nopFreq'], it['nopTime'], 0, 5, False)


def chirp(start, stop, t0, t1, t2, t3, W=1, saw=1):
    return dict(startFreq=start, stopFreq=stop, t0=t0, t1=t1, t2=t2, t3=t3, W=W, saw=saw, duration=0.0)


def item(contents, repeat, pre_f, pre_t, nop_t, combine=0):
    return dict(contents=contents, repeat=repeat, preFreq=pre_f, nopFreq=pre_f, preTime=pre_t, nopTime=nop_t,
                combineMode=combine)


def sarvo_default():
    return [item([chirp(23500.0, 27500.0, 20, 420, 150, 407)], 32, 23500.0, 20, 76)]


def vorn_default():
    s, e = 23500.0 / 3, 27500.0 / 3
    return [item([chirp(s, e, 20, 420, 150, 407)], 32, s, 20, 75)]


def two_waves(combine):
    a = chirp(23500.0, 27500.0, 20, 420, 150, 407)
    b = chirp(24000.0, 24250.0, 0, 220, 60, 579, W=3, saw=0)
    return [item([a, b], 16, 23500.0, 1000, 1000, combine)]


def alternate():
    a = chirp(24000.0, 24250.0, 15, 40, 20, 30, W=2)
    b = chirp(24100.0, 24200.0, 15, 40, 20, 30, W=2)
    return [item([a], 64, 24000.0, 100, 5e6), item([b], 64, 24100.0, 100, 3)]


CASES = {
    'cal_sarvo_v1': lambda: Gen(1).calibration(23400.0, 16384.0, 100000.0, 144000.0, 200.0, 240),
    'cal_vorn_v1': lambda: Gen(1).calibration(7737.5, 16384.0, 10000.0, 144000.0, 200.0, 240),
    'cal_vorn_v2': lambda: Gen(2).calibration(7737.5, 16384.0, 10000.0, 144000.0, 200.0, 240),
    'cal_noreturn_v2': lambda: Gen(2).calibration(7737.5, 16384.0, 10000.0, 144000.0, 0.0, 240),
    'pat_sarvo_v1': ('pattern', 1, 0, sarvo_default),
    'pat_sarvo_v2': ('pattern', 2, 0, sarvo_default),
    'pat_vorn_v1_chip1': ('pattern', 1, 1, vorn_default),
    'pat_vorn_v2_chip1': ('pattern', 2, 1, vorn_default),
    'pat_two_combine0_v1': ('pattern', 1, 0, lambda: two_waves(0)),
    'pat_two_combine1_v2': ('pattern', 2, 0, lambda: two_waves(1)),
    'pat_alternate_v1': ('pattern', 1, 2, alternate),
    'pat_alternate_v2': ('pattern', 2, 2, alternate),
}


def main():
    case = CASES[sys.argv[1]]
    if callable(case):
        regs, reach = case(), None
    else:
        _, version, chip, plan = case
        g = Gen(version, chip_index=chip)
        regs = g.pattern(plan())
        reach = g.reach
    for a, v in regs:
        print('%08X %08X' % (a, v))
    if reach is not None:
        print('OUT %r %r' % reach)


if __name__ == '__main__':
    main()
