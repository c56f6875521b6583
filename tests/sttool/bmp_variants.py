"""BMP files of every kind Pillow reads, written by Pillow, by ImageMagick and by hand from the
file format's description, into the folder given; then, for every .bmp file in that folder
(those the caller wrote before included), one line: name, Pillow's mode, width, height and the
pixels as RGBA hex, or the name and "refused" when Pillow cannot read it (for the files with
moves in their runs, ImageMagick's reading, with "magick" for the mode)."""
import os
import random
import struct
import subprocess
import sys

from PIL import Image

folder = sys.argv[1]
rng = random.Random(11)
W, H = 13, 5


def path(name):
    return os.path.join(folder, name + '.bmp')


def write(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)


def noise_image(mode, size=(W, H)):
    channels = {'1': 1, 'L': 1, 'P': 1, 'RGB': 3, 'RGBA': 4}[mode]
    im = Image.frombytes('L' if mode == '1' else mode, size,
                         bytes(rng.randrange(256) for _ in range(size[0] * size[1] * channels)))
    if mode == '1':
        im = im.convert('1')
    if mode == 'P':
        im.putpalette([rng.randrange(256) for _ in range(768)])
    return im


# Pillow's own writer.
for mode in ('1', 'L', 'P', 'RGB', 'RGBA'):
    noise_image(mode).save(path('pil_' + mode))

# ImageMagick's writer, from a picture with few colours (so that palettes and runs appear) and
# from noise.
source = os.path.join(folder, 'source.png')
blocks = Image.new('RGB', (W, H))
colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(12)]
for y in range(H):
    for x in range(W):
        blocks.putpixel((x, y), colours[(x // 3 + y) % len(colours)])
blocks.save(source)
bilevel = os.path.join(folder, 'bilevel.png')
Image.new('1', (W, H)).save(bilevel)
b = Image.open(bilevel).convert('1')
for y in range(H):
    for x in range(W):
        b.putpixel((x, y), 255 if (x * y + x) % 3 else 0)
b.save(bilevel)
alpha_source = os.path.join(folder, 'alpha.png')
noise_image('RGBA').save(alpha_source)
magick = [
    ('im_bmp3_24', source, ['-type', 'TrueColor', 'BMP3:']),
    ('im_bmp3_8', source, ['-type', 'Palette', 'BMP3:']),
    ('im_bmp3_8rle', source, ['-type', 'Palette', '-compress', 'RLE', 'BMP3:']),
    ('im_bmp3_4', source, ['-colors', '8', '-type', 'Palette', '-define', 'bmp:format=bmp3', 'BMP3:']),
    ('im_bilevel', bilevel, ['BMP:']),
    ('im_bilevel_bmp3', bilevel, ['-type', 'Bilevel', 'BMP3:']),
    ('im_bmp2_8', source, ['-type', 'Palette', 'BMP2:']),
    ('im_bmp2_24', source, ['-type', 'TrueColor', 'BMP2:']),
    ('im_rgb555', source, ['-define', 'bmp:subtype=RGB555', 'BMP:']),
    ('im_rgb565', source, ['-define', 'bmp:subtype=RGB565', 'BMP:']),
    ('im_argb32', alpha_source, ['BMP:']),
    ('im_rgb24_v5', source, ['-type', 'TrueColor', 'BMP:']),
]
for name, src, args in magick:
    *options, prefix = args
    subprocess.run(['/usr/bin/convert', src] + options + [prefix + path(name)], check=True)


# By hand: what neither writer makes.
def bmp(width, height, bits, pixels, palette=(), compression=0, core=False, masks=None):
    if core:
        info = struct.pack('<IHHHH', 12, width, height, 1, bits)
        table = b''.join(struct.pack('<BBB', b, g, r) for r, g, b in palette)
    else:
        info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                           len(palette), 0)
        table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    if masks:
        info += b''.join(struct.pack('<I', m) for m in masks)
    off = 14 + len(info) + len(table)
    return b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) + info + table + pixels


def packed_rows(width, height, bits):
    """Random indices packed high bits first, each row padded to four bytes."""
    row_bytes = (width * bits + 31) // 32 * 4
    data = b''
    for _ in range(height):
        value = 0
        for _ in range(width):
            value = value << bits | rng.randrange(1 << bits)
        value <<= row_bytes * 8 - width * bits
        data += value.to_bytes(row_bytes, 'big')
    return data


def palette(n):
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(n)]


for bits in (1, 4, 8):
    rows = packed_rows(W, H, bits)
    write('hand_%dbit' % bits, bmp(W, H, bits, rows, palette(1 << bits)))
    write('hand_%dbit_topdown' % bits, bmp(W, -H, bits, rows, palette(1 << bits)))
    write('hand_%dbit_core' % bits, bmp(W, H, bits, rows, palette(1 << bits), core=True))
# A table shorter than the indices reach.
write('hand_8bit_short_table', bmp(W, H, 8, packed_rows(W, H, 8), palette(20)))
write('hand_4bit_short_table', bmp(W, H, 4, packed_rows(W, H, 4), palette(5)))

row16 = (W * 16 + 31) // 32 * 4
pixels16 = b''.join(bytes(rng.randrange(256) for _ in range(row16)) for _ in range(H))
write('hand_16bit_555', bmp(W, H, 16, pixels16))
write('hand_16bit_555_topdown', bmp(W, -H, 16, pixels16))
write('hand_16bit_565_fields', bmp(W, H, 16, pixels16, compression=3, masks=(0xF800, 0x07E0, 0x001F)))
write('hand_16bit_555_fields', bmp(W, H, 16, pixels16, compression=3, masks=(0x7C00, 0x03E0, 0x001F)))
row24 = (W * 24 + 31) // 32 * 4
write('hand_24bit_core', bmp(W, H, 24, bytes(rng.randrange(256) for _ in range(row24 * H)), core=True))

# Run-length coded: runs, literal groups (odd and even lengths, padded), ends of rows. Every
# pixel is given: Pillow refuses an early end mark, and pixels past a row's end are undefined.
rle8 = bytes([
    3, 5, 0, 5, 1, 2, 3, 4, 9, 0, 5, 7, 0, 0,          # row 0: a run, 5 literals, a run
    13, 8, 0, 0,                                       # row 1: a whole row
    0, 4, 1, 2, 3, 4, 9, 9, 0, 0,                      # row 2: 4 literals then a run
    0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 0, 0, 0,  # row 3: 13 literals
    6, 2, 7, 3,                                        # row 4: two runs, no end of row before
    0, 1])                                             # the end mark
write('hand_rle8', bmp(W, H, 8, rle8, palette(10), compression=1))
rle4 = bytes([
    5, 0x12, 0, 4, 0x34, 0x5A, 4, 0x9A, 0, 0,          # row 0: 1,2,1,2,1, literals 3,4,5,10, a run
    13, 0x67, 0, 0,                                    # row 1
    0, 4, 0x89, 0xAB, 9, 0x11, 0, 0,                   # row 2: 4 literals, a run
    13, 0xCD, 0, 0,                                    # row 3
    0, 12, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 1, 0xD0,  # row 4: 12 literals, a run
    0, 1])
write('hand_rle4', bmp(W, H, 4, rle4, palette(16), compression=2))
# Pillow's reader drops the last pixel of an odd literal group in 4-bit runs, and loses the runs
# after a move, so ImageMagick's reader judges the files that hold them.
rle4_odd = bytes([
    0, 3, 0x34, 0x50, 10, 0x9A, 0, 0,                  # 3 literals, padded to a word, a run
    0, 13, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xD0, 0, 0, 0,
    0, 1, 0x70, 0, 12, 0x12, 0, 0,
    13, 0xEF, 0, 0, 13, 0x45, 0, 0, 0, 1])
write('hand_rle4_odd', bmp(W, H, 4, rle4_odd, palette(16), compression=2))
# A move: right, then up a row.
moves = [3, 5, 0, 2, 4, 1, 2, 6, 0, 0, 13, 7, 0, 0, 13, 8, 0, 0, 13, 9, 0, 0, 0, 1]
write('hand_rle8_move', bmp(W, H, 8, bytes(moves), palette(10), compression=1))
moves[1], moves[7], moves[11], moves[15], moves[19] = 0x56, 0x16, 0x78, 0x9A, 0xBC
write('hand_rle4_move', bmp(W, H, 4, bytes(moves), palette(16), compression=2))
judged_by_magick = {'hand_rle4_odd', 'hand_rle8_move', 'hand_rle4_move'}

for name in sorted(os.listdir(folder)):
    if not name.endswith('.bmp'):
        continue
    stem = name[:-4]
    if stem in judged_by_magick:
        rgba = subprocess.run(['/usr/bin/convert', os.path.join(folder, name), '-depth', '8', 'rgba:-'],
                              check=True, capture_output=True).stdout
        print(stem, 'magick', W, H, rgba.hex())
        continue
    try:
        im = Image.open(os.path.join(folder, name))
        im.load()
        print(stem, im.mode, im.size[0], im.size[1], im.convert('RGBA').tobytes().hex())
    except Exception:
        print(stem, 'refused')
