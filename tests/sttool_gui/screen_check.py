#!/usr/bin/python3
"""Reads a screenshot of the test tool's window on an otherwise black virtual screen and checks it.

Usage: screen_check.py SHOT IMAGE_DIR LIT_LAMP_PNG LID_GIF ENG|CHS

Places come from the dialog's layout in dialog units (476 x 230), scaled to the window found on
the screen. Checks: the window is not blank; red curve pixels in the chart; the lit lamp shows the
centre colour of LIT_LAMP_PNG and no other lamp colour is lit; the lid picture is LID_GIF's last
frame (closer than any other lid picture's); every label of the language carries ink.
Prints one line per failed check and exits 1 when any failed.
"""
import sys

import numpy as np
from PIL import Image

DIALOG_UNITS = (476, 230)
CHART = (22, 68, 429, 147)
LID = (390, 3, 81, 59)
LABELS = {
    "ENG": [(5, 5, 38, 8), (5, 21, 37, 8), (133, 52, 49, 8), (5, 36, 69, 8)],
    "CHS": [(5, 5, 31, 8), (5, 21, 31, 8), (147, 52, 35, 8), (5, 36, 53, 8)],
}
LID_PICTURES = ["open1.gif", "open2.gif", "close1.gif", "close2.gif", "nobody.png"]
LAMPS = ["Light_Level1.png", "Light_Level2.png", "Light_Level3.png"]


def last_frame(path):
    im = Image.open(path)
    im.seek(getattr(im, "n_frames", 1) - 1)
    return im.convert("RGB")


def centre_colour(path):
    a = np.asarray(Image.open(path).convert("RGB"))
    return a[a.shape[0] // 2, a.shape[1] // 2]


def main():
    shot_path, image_dir, lit_lamp, lid_gif, language = sys.argv[1:6]
    shot = np.asarray(Image.open(shot_path).convert("RGB")).astype(np.int32)
    failures = []

    lit = shot.sum(axis=2) > 0
    ys, xs = np.nonzero(lit)
    if len(ys) == 0:
        print("blank screen")
        return 1
    x0, y0, x1, y1 = xs.min(), ys.min(), xs.max() + 1, ys.max() + 1
    window = shot[y0:y1, x0:x1]
    sx, sy = (x1 - x0) / DIALOG_UNITS[0], (y1 - y0) / DIALOG_UNITS[1]
    colours = len(np.unique(window.reshape(-1, 3), axis=0))
    if colours < 50 or (x1 - x0) < 300:
        failures.append("window blank or small: %d colours, %dx%d" % (colours, x1 - x0, y1 - y0))

    def area(rect):
        x, y, w, h = rect
        return window[int(y * sy):int((y + h) * sy), int(x * sx):int((x + w) * sx)]

    chart = area(CHART)
    red = (chart[:, :, 0] > 200) & (chart[:, :, 1] < 60) & (chart[:, :, 2] < 60)
    if red.sum() < 50:
        failures.append("no red curve in the chart (%d red pixels)" % red.sum())

    for lamp in LAMPS:
        count = int((window == centre_colour(f"{image_dir}/{lamp}")).all(axis=2).sum())
        if lamp == lit_lamp and count < 200:
            failures.append("lamp %s not lit (%d pixels of its colour)" % (lamp, count))
        if lamp != lit_lamp and count > 0:
            failures.append("lamp %s lit (%d pixels of its colour)" % (lamp, count))

    # The lid picture is stretched over its control: each candidate scaled to the control's size,
    # compared at small offsets; the expected one must be the closest and close.
    lx, ly, lw, lh = int(LID[0] * sx), int(LID[1] * sy), int(LID[2] * sx), int(LID[3] * sy)
    scores = {}
    for name in LID_PICTURES:
        picture = last_frame(f"{image_dir}/{name}")
        best = None
        for dw in (-1, 0, 1):
            for dh in (-1, 0, 1):
                scaled = np.asarray(picture.resize((lw + dw, lh + dh), Image.BILINEAR)).astype(np.int32)
                for ox in range(-3, 4):
                    for oy in range(-3, 4):
                        top, left = ly + oy, lx + ox
                        if top < 0 or left < 0:
                            continue
                        seen = window[top:top + lh + dh, left:left + lw + dw]
                        if seen.shape != scaled.shape:
                            continue
                        diff = float(np.abs(seen - scaled).mean())
                        best = diff if best is None else min(best, diff)
        scores[name] = best if best is not None else 1e9
    closest = min(scores, key=scores.get)
    if closest != lid_gif or scores[lid_gif] > 2.5:
        failures.append("lid shows %s, not %s's last frame: %s" % (closest, lid_gif, scores))

    for rect in LABELS[language]:
        label = area(rect)
        ink = int((label.sum(axis=2) < 300).sum())
        if ink < 15:
            failures.append("label at %s has no ink (%d dark pixels)" % (rect, ink))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
