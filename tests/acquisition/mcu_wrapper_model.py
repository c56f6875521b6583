#!/usr/bin/python3
# Independent model of the MCU data-wrapper stream: "QZVH", u16 LE length L, channel, subtype,
# L payload bytes, "QZVT". Scan the whole stream; a start marker whose frame is complete and ends
# with the end marker is a frame, anything else moves on by one byte. Channel-0 frames take the
# running frame number and advance it; other channels carry the current number.
# Prints "frame channel subtype payloadhex" per frame ("-" for an empty payload).
import sys

data = open(sys.argv[1], "rb").read()
i, frame, n = 0, 0, len(data)
while n - i >= 12:
    if data[i:i + 4] == b"QZVH":
        length = data[i + 4] | data[i + 5] << 8
        if i + length + 12 > n:
            break
        if data[i + 8 + length:i + 12 + length] == b"QZVT":
            channel, sub = data[i + 6], data[i + 7]
            payload = data[i + 8:i + 8 + length]
            print(frame, channel, sub, payload.hex() or "-")
            if channel == 0:
                frame += 1
            i += length + 12
            continue
    i += 1
