# SPDX-License-Identifier: GPL-3.0-or-later
# Reads exports (16-bit or 32-bit float WAV, as Ardour writes them; Python's wave module
# reads no float) for the check scripts.
# Levels.py <file.wav>: each channel's peak and RMS in dBFS, "-" for digital silence.
# Levels.py <a.wav> <b.wav>: how far b is from a, second by second, all channels: the
# difference's level relative to a's, and how far apart the two levels are.
# Levels.py --tones <file.wav>: which outputs of tools/ardour-check/WideTones.lua (output k a
# sine at 100 (k + 1) Hz, -20 dBFS) each channel holds, and at what gain.
import math
import struct
import sys


def read(path):
    """The channels of a WAV file as lists of floats (full scale 1.0)."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path + " is not a WAV file"
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, bits)
        elif cid == b"data":
            samples = body
        at += 8 + size + (size & 1)
    assert fmt and samples is not None, path + " holds no audio"
    tag, channels, bits = fmt
    if tag == 3 and bits == 32:
        x = struct.unpack("<%df" % (len(samples) // 4), samples)
    elif tag == 1 and bits == 16:
        x = [v / 32768.0 for v in struct.unpack("<%dh" % (len(samples) // 2), samples)]
    else:
        raise SystemExit("%s: format %d, %d bits: not read here" % (path, tag, bits))
    return [list(x[c::channels]) for c in range(channels)]


def db(v):
    return "%.1f" % (20 * math.log10(v)) if v > 0 else "-"


def compare(a, b, rate=48000):
    """b against a, both lists of channels, second by second: the difference's level relative
    to a's ("=" where the second is the same), and the largest gap between their levels."""
    if a == b:
        return "identical"
    seconds, apart = [], 0.0
    length = min(len(a[0]), len(b[0]))
    for start in range(0, length, rate):
        ex = ey = ed = 0.0
        for x, y in zip(a, b):
            for p, q in zip(x[start:start + rate], y[start:start + rate]):
                ex, ey, ed = ex + p * p, ey + q * q, ed + (p - q) ** 2
        if ed == 0:
            seconds.append("=")
        elif ex > 0:
            seconds.append("%.1f" % (10 * math.log10(ed / ex)))
        else:
            seconds.append("(silent)")
        if ex > 0 and ey > 0:
            apart = max(apart, abs(10 * math.log10(ey / ex)))
    return "per second %s dB; levels apart at most %.1f dB" % (" ".join(seconds), apart)


def tone_gains(x, rate=48000, outputs=28, amplitude=0.1):
    """The gain in dB of each output's tone in one second of x from its second second on
    (Goertzel), None where it is absent (below -40 dB)."""
    x = x[rate:2 * rate]
    gains = []
    for k in range(1, outputs + 1):
        coefficient = 2 * math.cos(2 * math.pi * 100 * (k + 1) / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + coefficient * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
        level = 2 * math.sqrt(max(power, 0.0)) / len(x) / amplitude
        gains.append(20 * math.log10(level) if level > 0.01 else None)
    return gains


def tones(channels):
    """Per channel, the outputs heard and their gains, runs of equal gain told as one."""
    lines = []
    for c, x in enumerate(channels):
        runs = []
        for k, g in enumerate(tone_gains(x), 1):
            if g is None:
                continue
            if runs and runs[-1][1] == k - 1 and abs(runs[-1][2] - g) < 0.1:
                runs[-1][1] = k
            else:
                runs.append([k, k, g])
        told = ", ".join(("%d" % a if a == b else "%d-%d" % (a, b)) + " at %.1f dB" % (g if abs(g) >= 0.05 else 0.0) for a, b, g in runs)
        lines.append("channel %d: %s" % (c + 1, ("outputs " + told) if runs else "none"))
    return "; ".join(lines)


if __name__ == "__main__":
    if sys.argv[1] == "--tones":
        print(tones(read(sys.argv[2])))
    elif len(sys.argv) == 3:
        print(compare(read(sys.argv[1]), read(sys.argv[2])))
    else:
        for c, x in enumerate(read(sys.argv[1])):
            peak = max(abs(v) for v in x)
            rms = math.sqrt(sum(v * v for v in x) / len(x))
            print("channel %d peak %s rms %s" % (c + 1, db(peak), db(rms)))
