#!/usr/bin/python3
"""Writes an address book as a phone's export writes it: one vCard 3.0 file of CARDS cards (default
2,500), each with its own photo (a 48 x 48 PNG of noise, about 7 KB, in folded Base64), about 24 MB in
all. Every card has a mobile number; every second card a work number too, so picking it asks which.

  make-address-book.py FILE [CARDS]

Card N is named "Person NNNN Example" (four digits), so a search for "Person 0042" finds one card.
Prints the file's size in bytes.
"""
import base64
import random
import struct
import sys
import zlib

SIDE = 48


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def noise_png(rng):
    rows = b"".join(b"\0" + rng.randbytes(SIDE * 3) for _ in range(SIDE))
    header = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def folded(name, value):
    """A content line folded at 75 octets, as RFC 2425 asks."""
    line = name + value
    parts = [line[:75]] + [" " + line[at:at + 74] for at in range(75, len(line), 74)]
    return "\r\n".join(parts) + "\r\n"


def card(number, rng):
    digits = f"{number:04d}"
    text = "BEGIN:VCARD\r\nVERSION:3.0\r\n"
    text += f"UID:hostile-book-{digits}\r\nFN:Person {digits} Example\r\nN:Example;Person {digits};;;\r\n"
    text += f"TEL;TYPE=CELL:+1 555 01{digits}\r\n"
    if number % 2 == 1:
        text += f"TEL;TYPE=WORK:+1 555 02{digits}\r\n"
    photo = base64.b64encode(noise_png(rng)).decode("ascii")
    text += folded("PHOTO;ENCODING=b;TYPE=PNG:", photo)
    return text + "END:VCARD\r\n"


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    cards = int(sys.argv[2]) if len(sys.argv) > 2 else 2500
    # The same book at every run, so figures compare.
    rng = random.Random(2500)
    with open(sys.argv[1], "w", encoding="ascii", newline="") as out:
        for number in range(cards):
            out.write(card(number, rng))
        print(out.tell())
    return 0


if __name__ == "__main__":
    sys.exit(main())
