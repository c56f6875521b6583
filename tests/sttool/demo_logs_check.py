#!/usr/bin/python3
"""Checks a finished run of scripts/sttool-demo.sh from what it left behind.

Usage: demo_logs_check.py DEMO_FOLDER DEMO_OUTPUT

The tool must have closed cleanly on the demo's SIGTERM (status 0), a screenshot and the heads
of both logs must have been shown, the data log must hold whole frames that the simulator sent,
in its order (sent.bin, every byte the simulator wrote), and the report must end with a whole
line and hold one "Range = ..." line per frame of the data log, with its values.
"""
import glob
import os
import re
import sys

MIN_FRAMES = 20  # 19 s of a 50 ms sensor gives hundreds; fewer means the run went wrong


def frames_of(data):
    """(range, gesture) of every 5-byte window that starts with 0xAA and ends with 0x55."""
    found = []
    p = 0
    while p + 5 <= len(data):
        if data[p] == 0xAA and data[p + 4] == 0x55:
            found.append((int.from_bytes(data[p + 1:p + 3], "little", signed=True), data[p + 3]))
            p += 5
        else:
            p += 1
    return found


def main():
    folder, output_path = sys.argv[1], sys.argv[2]
    output = open(output_path, encoding="utf-8", errors="replace").read()
    problems = []

    def check(ok, message):
        if not ok:
            problems.append(message)

    check("The tool ended with status 0" in output, "the tool did not close cleanly on SIGTERM")
    check(re.search(r"^Screenshot: ", output, re.M) is not None, "no screenshot")
    data_logs = glob.glob(os.path.join(folder, "Log", "RadarData_*.dat"))
    reports = glob.glob(os.path.join(folder, "Log", "Distance_Report_*.txt"))
    check(len(data_logs) == 1 and len(reports) == 1, "not one log of each kind: %s %s" % (data_logs, reports))
    if len(data_logs) == 1 and len(reports) == 1:
        check("--- %s (head)" % data_logs[0] in output and "--- %s (head)" % reports[0] in output,
              "the demo did not show the heads of both logs")
        data = open(data_logs[0], "rb").read()
        sent = open(os.path.join(folder, "sent.bin"), "rb").read()
        frames = frames_of(data)
        check(len(data) % 5 == 0 and len(frames) * 5 == len(data),
              "the data log (%d bytes) is not whole frames (%d found)" % (len(data), len(frames)))
        check(len(frames) >= MIN_FRAMES, "the data log holds %d frames" % len(frames))
        check(data in sent, "the data log is not a run of the bytes the simulator sent")
        report = open(reports[0], "rb").read()
        check(report.endswith(b"\r\n"), "the report's last line is cut: %r" % report[-80:])
        lines = re.findall(rb"Range = (-?\d+) cm, Gesture = (\d+)\r\n", report)
        reported = [(int(r), int(g)) for r, g in lines]
        check(reported == frames, "the report lists %d frames, the data log holds %d" % (len(reported), len(frames)))
    for problem in problems:
        print("demo check: " + problem)
    if not problems:
        print("demo check: both logs whole")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
