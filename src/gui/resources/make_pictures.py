#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's pictures as 16-colour XPM files: the two button glyphs (16 x 16, magenta
background) and the application icon at 48, 32 and 16 pixels. Run it again after changing a picture;
the PNG forms are made from the XPM files with ImageMagick (see the end of this script), and the
Windows icon is written here with 4 bits per pixel, as ImageMagick only writes 32-bit icons."""
import struct
import subprocess
import tempfile
from pathlib import Path

# The standard 16-colour palette; 'm' is magenta, the transparent background.
PALETTE = {
    'k': '#000000', 'r': '#800000', 'g': '#008000', 'o': '#808000', 'n': '#000080', 'p': '#800080',
    't': '#008080', 's': '#C0C0C0', 'd': '#808080', 'R': '#FF0000', 'G': '#00FF00', 'Y': '#FFFF00',
    'B': '#0000FF', 'm': '#FF00FF', 'c': '#00FFFF', 'w': '#FFFFFF',
}

FOLDER = [
    "mmmmmmmmmmmmmmmm",
    "mmmmmmmmmmmmmmmm",
    "mkkkkkmmmmmmmmmm",
    "kYwYwYkmmmmmmmmm",
    "kwYwYwYkkkkkkkmm",
    "kYwYwYwYwYwYwkmm",
    "kwYwYwkkkkkkkkkk",
    "kYwYwkoooooooookm",
    "kwYwkoooooooookmm",
    "kYwkoooooooookmmm",
    "kwkoooooooookmmmm",
    "kkoooooooookmmmmm",
    "kkkkkkkkkkkmmmmmm",
    "mmmmmmmmmmmmmmmm",
    "mmmmmmmmmmmmmmmm",
    "mmmmmmmmmmmmmmmm",
]

BULB = [
    "mmmmmmmmmmmmmmmm",
    "mmmmmmkkkkmmmmmm",
    "mmmmkkYYYYkkmmmm",
    "mmmkYYwwYYYYkmmm",
    "mmmkYwwYYYYYkmmm",
    "mmkYYwYYYYYYYkmm",
    "mmkYYYYYYYYYYkmm",
    "mmkYYYYYYYYYYkmm",
    "mmmkYYYYYYYYkmmm",
    "mmmmkYYYYYYkmmmm",
    "mmmmmkoYYokmmmmm",
    "mmmmmkssssokmmmm",
    "mmmmmkddddkmmmmm",
    "mmmmmkssssokmmmm",
    "mmmmmmkddkmmmmmm",
    "mmmmmmmkkmmmmmmm",
]


def fit(rows, width=16):
    return [(row + 'm' * width)[:width] for row in rows]


def icon(size):
    """A sheet of paper with a green tick over a blue seal."""
    grid = [['m'] * size for _ in range(size)]
    s = size / 48.0
    def fill(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), max(int(y1 * s), int(y0 * s) + 1)):
            for x in range(int(x0 * s), max(int(x1 * s), int(x0 * s) + 1)):
                if 0 <= x < size and 0 <= y < size:
                    grid[y][x] = c
    fill(6, 2, 36, 46, 'k')
    fill(7, 3, 35, 45, 'w')
    for y in (10, 16, 22, 28):
        fill(11, y, 31, y + 2, 'd')
    fill(22, 24, 46, 46, 'k')
    fill(23, 25, 45, 45, 'B')
    # the tick
    for i in range(6):
        fill(26 + i, 34 + i, 29 + i, 37 + i, 'G')
    for i in range(9):
        fill(31 + i, 39 - 1.5 * i, 34 + i, 42 - 1.5 * i, 'G')
    return [''.join(row) for row in grid]


def write_xpm(path, name, rows):
    used = sorted(set(''.join(rows)))
    lines = [f'"{len(rows[0])} {len(rows)} {len(used)} 1",']
    lines += [f'"{c} c {"None" if c == "m" and name.startswith("icon") else PALETTE[c]}",' for c in used]
    lines += [f'"{row}",' for row in rows]
    lines[-1] = lines[-1].rstrip(',')
    path.write_text(f'/* XPM */\nstatic const char *{name}[] = {{\n' + '\n'.join(lines) + '\n};\n')


def write_ico(path, grids):
    """An icon file of 16-colour images: the standard palette, a 4-bit colour bitmap and a 1-bit
    transparency mask, both bottom-up with rows padded to 32 bits."""
    order = list(PALETTE)
    colours = b''.join(bytes((int(PALETTE[c][5:7], 16), int(PALETTE[c][3:5], 16), int(PALETTE[c][1:3], 16), 0))
                       for c in order)
    images = []
    for rows in grids:
        size = len(rows)
        colour_rows = []
        mask_rows = []
        for row in reversed(rows):
            indices = [0 if c == 'm' else order.index(c) for c in row]
            packed = bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
            colour_rows.append(packed + b'\0' * (-len(packed) % 4))
            bits = ''.join('1' if c == 'm' else '0' for c in row)
            mask = bytes(int(bits[x:x + 8].ljust(8, '0'), 2) for x in range(0, size, 8))
            mask_rows.append(mask + b'\0' * (-len(mask) % 4))
        pixels = b''.join(colour_rows)
        header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(pixels), 0, 0, 16, 0)
        images.append((size, header + colours + pixels + b''.join(mask_rows)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        directory += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    path.write_bytes(directory + b''.join(data for _, data in images))


here = Path(__file__).resolve().parent
write_xpm(here / 'folder.xpm', 'folder', fit(FOLDER))
write_xpm(here / 'bulb.xpm', 'bulb', fit(BULB))
for size in (48, 32, 16):
    write_xpm(here / f'icon{size}.xpm', f'icon{size}', icon(size))
    subprocess.run(['convert', str(here / f'icon{size}.xpm'), '-colors', '16', f'PNG8:{here / f"zorv-md5-{size}.png"}'], check=True)
write_ico(here / 'zorv-md5.ico', [icon(size) for size in (48, 32, 16)])
# Larger icons for desktops and software centres, drawn the same way; the window uses none.
with tempfile.TemporaryDirectory() as scratch:
    for size in (64, 128, 256):
        source = Path(scratch) / f'icon{size}.xpm'
        write_xpm(source, f'icon{size}', icon(size))
        subprocess.run(['convert', str(source), '-colors', '16', f'PNG8:{here / f"zorv-md5-{size}.png"}'], check=True)
