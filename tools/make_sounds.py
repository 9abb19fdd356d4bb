#!/usr/bin/env python3
"""Synthesises the game's sound effects into content/sounds/*.wav (16-bit mono, 44.1 kHz).

Run it again after changing a recipe; the WAV files are committed so the game and the tests
never need Python.
"""
import math
import os
import random
import struct
import wave

RATE = 44100
OUT = os.path.join(os.path.dirname(__file__), "..", "content", "sounds")


def env_adsr(i, n, a=0.01, d=0.08, s=0.6, r=0.2):
    t = i / RATE
    total = n / RATE
    if t < a:
        return t / a
    if t < a + d:
        return 1 - (1 - s) * (t - a) / d
    if t > total - r:
        return s * max(0.0, (total - t) / r)
    return s


def tone(freq, seconds, wave_kind="sine", vol=0.5, adsr=None):
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        f = freq(i / RATE) if callable(freq) else freq
        phase += 2 * math.pi * f / RATE
        if wave_kind == "sine":
            v = math.sin(phase)
        elif wave_kind == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
        elif wave_kind == "tri":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase)
        e = env_adsr(i, n, *(adsr or ()))
        out.append(v * e * vol)
    return out


def noise(seconds, vol=0.5, lowpass=0.2, adsr=None, seed=1):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, y = [], 0.0
    for i in range(n):
        y += lowpass * (rng.uniform(-1, 1) - y)
        out.append(y * vol * env_adsr(i, n, *(adsr or ())))
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def concat(*tracks):
    out = []
    for t in tracks:
        out.extend(t)
    return out


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak)
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767)) for s in samples))


def main():
    os.makedirs(OUT, exist_ok=True)
    # A soft thump on grass.
    write("footstep", mix(noise(0.09, 0.8, 0.08, (0.003, 0.03, 0.3, 0.05)),
                          tone(lambda t: 110 - 400 * t, 0.08, "sine", 0.5, (0.002, 0.03, 0.2, 0.04))))
    # Coins: two bright pings for selling, a falling chirp for buying.
    write("sell", concat(tone(1318, 0.07, "square", 0.25, (0.002, 0.02, 0.5, 0.03)),
                         tone(1760, 0.25, "square", 0.25, (0.002, 0.05, 0.4, 0.15))))
    write("purchase", concat(tone(988, 0.06, "tri", 0.5, (0.002, 0.02, 0.6, 0.02)),
                             tone(740, 0.06, "tri", 0.5, (0.002, 0.02, 0.6, 0.02)),
                             tone(1480, 0.2, "tri", 0.5, (0.002, 0.04, 0.5, 0.12))))
    # Interaction: a short pop that starts with a tenth of a second of silence, which the game skips.
    write("interact", concat([0.0] * int(0.1 * RATE), tone(lambda t: 600 + 900 * t, 0.12, "sine", 0.6,
                                                              (0.003, 0.04, 0.4, 0.06))))
    write("car_start", concat(noise(0.25, 0.6, 0.3, (0.01, 0.1, 0.5, 0.1), 2),
                              tone(lambda t: 60 + 80 * t, 0.5, "square", 0.25, (0.02, 0.1, 0.6, 0.2))))
    # Loops: no attack or release so they repeat without clicks.
    write("car_idle", tone(lambda t: 55 + 3 * math.sin(2 * math.pi * 8 * t), 1.0, "square", 0.2, (0.0001, 0.0001, 1, 0.0001)))
    write("car_rev", tone(lambda t: 110 + 6 * math.sin(2 * math.pi * 14 * t), 1.0, "square", 0.2, (0.0001, 0.0001, 1, 0.0001)))
    # Fanfares.
    write("event_begin", concat(*[tone(f, 0.14, "tri", 0.5, (0.005, 0.03, 0.7, 0.05)) for f in (523, 659, 784)],
                                tone(1047, 0.5, "tri", 0.5, (0.005, 0.1, 0.6, 0.3))))
    write("zone_begin", mix(tone(392, 1.2, "sine", 0.4, (0.2, 0.3, 0.6, 0.5)),
                            tone(587, 1.2, "sine", 0.3, (0.3, 0.3, 0.6, 0.5)),
                            tone(784, 1.2, "sine", 0.2, (0.4, 0.3, 0.6, 0.5))))
    write("ui_click", tone(1200, 0.04, "sine", 0.5, (0.001, 0.01, 0.5, 0.02)))
    write("splash", noise(0.6, 0.8, 0.35, (0.005, 0.15, 0.4, 0.35), 3))
    write("cave_ambience", cave_ambience())


def cave_ambience():
    """A 4-second loop: a low hollow drone that swells and ebbs, and water dripping in the dark.
    Every part repeats a whole number of times in 4 s, so the loop has no seam."""
    seconds = 4.0
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        swell = 0.75 + 0.25 * math.sin(2 * math.pi * 0.25 * t)
        v = (0.5 * math.sin(2 * math.pi * 55 * t) + 0.3 * math.sin(2 * math.pi * 82.5 * t)
             + 0.12 * math.sin(2 * math.pi * 165 * t + 1.3)) * swell
        out.append(v * 0.35)
    for start, freq in ((0.6, 1568), (2.15, 1318), (3.2, 1760)):
        s0 = int(start * RATE)
        for k in range(int(0.25 * RATE)):
            t = k / RATE
            # A drip: a pitch that falls quickly and a short ring.
            f = freq * (1 - 0.35 * min(1.0, t / 0.05))
            out[s0 + k] += 0.35 * math.exp(-t * 18) * math.sin(2 * math.pi * f * t)
    return out


if __name__ == "__main__":
    main()
