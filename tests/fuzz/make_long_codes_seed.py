#!/usr/bin/env python3
"""Writes two of the decoder fuzzers' seeds, each one dynamic block whose matches take the most
bits a symbol can, 15-bit length codes with 5 extra bits and 15-bit distance codes with 13,
after 32 KB of history for them to reach back into.
Only such symbols drain a 32-bit bit buffer to the end between its refills; ordinary streams
never come near. The streams are built here from RFC 1951 alone and checked against zlib.

`long_codes`: each match after one to three literals of 1 to 9 bits, so the matches start at
every bit offset; handed out in the largest pieces.
`long_matches_in_pieces`: runs of two to four such matches back to back, each run after one
literal. A match that follows another can start with as few as eleven bits left, so that on
32-bit machines the refill after its length takes three bytes and the fast loop reads nine
bytes ahead of its input, the furthest it reads once running; handed out in pieces of 17
bytes, whose ends fall at every position of those runs.

    make_long_codes_seed.py FOLDER
"""
import os
import random
import sys
import zlib

LENGTH_EXTRA = {283: 5, 284: 5}                  # 283: 195-226, 284: 227-257 (not 258)
DISTANCE_EXTRA = {27: 12, 28: 13, 29: 13}
# Complete code sets: lengths 1 to 14 and two of 15 sum to exactly one in Kraft's measure.
LITERAL_LENGTHS = {97 + i: i + 1 for i in range(9)}   # 'a' takes 1 bit ... 'i' 9 bits
LITERAL_LENGTHS.update({256: 10, 280: 11, 281: 12, 282: 13, 285: 14, 283: 15, 284: 15})
DISTANCE_LENGTHS = {i: i + 1 for i in range(13)}
DISTANCE_LENGTHS.update({27: 14, 28: 15, 29: 15})
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, count):          # a number, low bit first
        self.bits += [(value >> i) & 1 for i in range(count)]

    def code(self, code, length):         # a Huffman code, first bit first
        self.bits += [(code >> (length - 1 - i)) & 1 for i in range(length)]

    def data(self):
        self.bits += [0] * (-len(self.bits) % 8)
        return bytes(sum(bit << i for i, bit in enumerate(self.bits[n:n + 8]))
                     for n in range(0, len(self.bits), 8))


def canonical(lengths):
    """{symbol: (code, length)} as RFC 1951 section 3.2.2 assigns them."""
    codes, code = {}, 0
    for length in range(1, 16):
        for symbol in sorted(s for s, l in lengths.items() if l == length):
            codes[symbol] = (code, length)
            code += 1
        code <<= 1
    return codes


def write_code_lengths(out, sequence):
    """The code-length code: 4 bits for 0..13, 5 bits for 14, 15, 17 and 18 (complete)."""
    lengths = {s: 4 for s in range(14)}
    lengths.update({14: 5, 15: 5, 17: 5, 18: 5})
    codes = canonical(lengths)
    out.put(len(CODE_LENGTH_ORDER) - 4, 4)
    for symbol in CODE_LENGTH_ORDER:
        out.put(lengths.get(symbol, 0), 3)
    i = 0
    while i < len(sequence):
        run = 1
        while i + run < len(sequence) and sequence[i + run] == 0 == sequence[i]:
            run += 1
        if run >= 11:
            run = min(run, 138)
            out.code(*codes[18])
            out.put(run - 11, 7)
        elif run >= 3:
            out.code(*codes[17])
            out.put(run - 3, 3)
        else:
            run = 1
            out.code(*codes[sequence[i]])
        i += run


def long_match(out, literals, distances):
    length = random.choice(sorted(LENGTH_EXTRA))
    out.code(*literals[length])
    out.put(random.randrange(31), LENGTH_EXTRA[length])
    distance = random.choice(sorted(DISTANCE_EXTRA))
    out.code(*distances[distance])
    out.put(random.randrange(1 << DISTANCE_EXTRA[distance]), DISTANCE_EXTRA[distance])


def stream(groups, literal_count, match_count):
    """A final dynamic block: the history, then `groups` groups of literals and matches, as many
    of each as the two functions say."""
    out = BitWriter()
    out.put(1, 1)                          # the final block
    out.put(2, 2)                          # dynamic codes
    out.put(286 - 257, 5)
    out.put(30 - 1, 5)
    write_code_lengths(out, [LITERAL_LENGTHS.get(s, 0) for s in range(286)] +
                       [DISTANCE_LENGTHS.get(s, 0) for s in range(30)])
    literals, distances = canonical(LITERAL_LENGTHS), canonical(DISTANCE_LENGTHS)
    # First a history as long as a match reaches back: a byte, repeated 130 times 258 bytes on.
    out.code(*literals[97])
    for _ in range(130):
        out.code(*literals[285])
        out.code(*distances[0])
    for _ in range(groups):
        for _ in range(literal_count()):
            out.code(*literals[random.choice(range(97, 106))])
        for _ in range(match_count()):
            long_match(out, literals, distances)
    out.code(*literals[256])
    data = out.data()
    zlib.decompress(data, -15)             # a valid stream, or this stops with zlib's reason
    return data


def main():
    random.seed(26)
    # The first byte chooses how the fuzzer hands the rest out, in pieces of 1 + 16 * (byte >> 1)
    # bytes, and compares the output with a decode one byte at a time.
    seeds = {"long_codes": b"\xff" + stream(120, lambda: random.randrange(1, 4), lambda: 1),
             "long_matches_in_pieces":
                 b"\x03" + stream(150, lambda: 1, lambda: random.randrange(2, 5))}
    for name, data in seeds.items():
        with open(os.path.join(sys.argv[1], name), "wb") as seed:
            seed.write(data)


main()
