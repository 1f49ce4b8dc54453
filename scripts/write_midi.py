#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a Standard MIDI File (format 1) from a text description on standard input:

    division 480        ticks per quarter note (first line)
    track               starts a track
    0 ff 51 07a120      <tick> <bytes in hex>: a meta event (ff, its type, its data; the
    992 90 40 64        length is added) or a channel message, in time order per track

Each track ends with an end-of-track event at its last event's tick, unless it gives its own.
Usage: write_midi.py OUT.mid < description. smf_bytes() serves other scripts."""
import struct
import sys


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def smf_bytes(division, tracks):
    """tracks: one list of (tick, message bytes) per track, in time order."""
    chunks = b""
    for events in tracks:
        if not events or events[-1][1][:2] != b"\xff\x2f":
            events = events + [(max([t for t, _ in events] + [0]), b"\xff\x2f")]
        data, last = bytearray(), 0
        for tick, message in events:
            data += var_len(tick - last)
            last = tick
            if message[0] == 0xFF:
                data += message[:2] + var_len(len(message) - 2) + message[2:]
            else:
                data += message
        chunks += b"MTrk" + struct.pack(">I", len(data)) + bytes(data)
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division) + chunks


def main():
    division = None
    tracks = []
    for line in sys.stdin:
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "division":
            division = int(words[1])
        elif words[0] == "track":
            tracks.append([])
        else:
            tracks[-1].append((int(words[0]), bytes.fromhex("".join(words[1:]))))
    with open(sys.argv[1], "wb") as f:
        f.write(smf_bytes(division, tracks))


if __name__ == "__main__":
    main()
