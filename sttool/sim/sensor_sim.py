#!/usr/bin/python3
"""A simulated toilet radar sensor on a pseudo-terminal.

The sensor sends one 5-byte frame per report period: 0xAA, the range in centimetres as a signed
16-bit little-endian number, a gesture byte (0: none) and 0x55. The simulator opens a raw
pseudo-terminal, publishes its slave as COM<n> (a symbolic link in ZOLT_SERIAL_DIR or
--serial-dir), and plays a scenario:

  zone 3 moving to zone 1, a gesture, zone 2, nobody for longer than the nobody time,
  then ranges 13, 17 (with gesture 19) and 3.

With --range R it sends R (gesture 0) in every frame instead. Every byte sent is logged as hex
on standard output ("sent <hex>") and, with --sent FILE, appended raw to that file.
Faults on request: --garbage (bytes between frames that can never form a frame), --split (each
frame in two writes), --bad-end (a frame with a wrong end byte before each good one), and
--unplug-after N (closes the device after N frames, as pulling the adapter does).
"""
import argparse
import os
import random
import sys
import termios
import time
import tty

GARBAGE_BYTES = [b for b in range(256) if b not in (0xAA, 0x55)]


def frame(range_cm, gesture=0, end=0x55):
    r = range_cm & 0xFFFF
    return bytes([0xAA, r & 0xFF, r >> 8, gesture & 0xFF, end])


def scenario(period_ms, nobody_ms):
    """(range, gesture) per report period."""
    per_second = max(1, 1000 // period_ms)
    hold = max(1, per_second // 2)  # half a second at each step
    steps = []
    for r in (190, 170, 150, 120, 90, 60, 40):  # zone 3 to zone 1
        steps += [(r, 0)] * hold
    steps += [(40, 1)]  # a gesture
    steps += [(40, 0)] * hold
    steps += [(100, 0)] * (2 * hold)  # zone 2
    steps += [(0, 0)] * (nobody_ms // period_ms + per_second)  # nobody, past the nobody time
    steps += [(13, 0), (17, 19), (3, 0)]
    steps += [(3, 0)] * hold
    return steps


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--com", type=int, default=7, help="port number n of COM<n> (default 7)")
    parser.add_argument("--serial-dir", default=os.environ.get("ZOLT_SERIAL_DIR", ""),
                        help="folder of the COM<n> links (default: $ZOLT_SERIAL_DIR)")
    parser.add_argument("--period-ms", type=int, default=50, help="report period (default 50)")
    parser.add_argument("--nobody-ms", type=int, default=1000, help="the tool's NobodyDebounceTime (default 1000)")
    parser.add_argument("--range", type=int, default=None, help="send this range in every frame")
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: scenario or forever)")
    parser.add_argument("--loop", action="store_true", help="play the scenario again and again")
    parser.add_argument("--garbage", action="store_true")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--bad-end", action="store_true")
    parser.add_argument("--unplug-after", type=int, default=0)
    parser.add_argument("--wait-line", action="store_true", help="start when a line arrives on standard input")
    parser.add_argument("--sent", default="", help="append every byte sent to this file")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if not args.serial_dir:
        parser.error("no --serial-dir and no ZOLT_SERIAL_DIR")
    if args.period_ms <= 0:
        parser.error("--period-ms must be positive")

    master, slave = os.openpty()
    # Raw on both sides: 0x0D, 0x11, 0x13 and 0x03 pass untouched, nothing is echoed.
    tty.setraw(slave, termios.TCSANOW)
    tty.setraw(master, termios.TCSANOW)
    slave_path = os.ttyname(slave)
    os.makedirs(args.serial_dir, exist_ok=True)
    link = os.path.join(args.serial_dir, "COM%d" % args.com)
    temp = link + ".new"
    if os.path.lexists(temp):
        os.remove(temp)
    os.symlink(slave_path, temp)
    os.replace(temp, link)

    out = sys.stdout
    print("ready COM%d %s" % (args.com, slave_path), file=out, flush=True)
    if args.wait_line:
        sys.stdin.readline()
    sent_file = open(args.sent, "ab", buffering=0) if args.sent else None
    rng = random.Random(args.seed)

    def send(data):
        os.write(master, data)
        if sent_file:
            sent_file.write(data)
        print("sent %s" % data.hex(), file=out, flush=True)

    steps = None if args.range is not None else scenario(args.period_ms, args.nobody_ms)
    count = 0
    next_time = time.monotonic()
    try:
        while True:
            if steps is not None:
                if count >= len(steps) and not args.loop:
                    break
                r, g = steps[count % len(steps)]
            else:
                r, g = args.range, 0
            if args.frames and count >= args.frames:
                break
            if args.unplug_after and count >= args.unplug_after:
                print("unplug", file=out, flush=True)
                os.close(master)
                master = -1
                os.close(slave)
                slave = -1
                break
            if args.garbage:
                send(bytes(rng.choice(GARBAGE_BYTES) for _ in range(rng.randrange(1, 4))))
            if args.bad_end:
                send(frame(r + 1, 0, end=0x56))
            f = frame(r, g)
            if args.split:
                send(f[:2])
                time.sleep(0.005)
                send(f[2:])
            else:
                send(f)
            count += 1
            next_time += args.period_ms / 1000.0
            time.sleep(max(0.0, next_time - time.monotonic()))
        # Stay plugged until told to stop, so the reader does not see a hang-up.
        if master >= 0:
            print("done %d" % count, file=out, flush=True)
            while True:
                time.sleep(1)
    except (KeyboardInterrupt, BrokenPipeError):
        pass
    finally:
        if sent_file:
            sent_file.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
