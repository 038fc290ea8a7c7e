#!/usr/bin/env python3
"""Writes chirp.wav, the example input of the README.

Two seconds of 16-bit stereo at 11025 Hz: the left channel is a rising
chirp under a slow swell, the right channel a decaying 220 Hz tone with a
little noise, so the two pictures look clearly different.
"""
import math
import random
import struct
import wave

RATE = 11025
SECONDS = 2.0

random.seed(2026)
frames = bytearray()
phase = 0.0
for i in range(int(RATE * SECONDS)):
    t = i / RATE
    phase += 2 * math.pi * (60 + 400 * t) / RATE
    left = 0.8 * math.sin(math.pi * t / SECONDS) * math.sin(phase)
    right = 0.9 * math.exp(-1.5 * t) * math.sin(2 * math.pi * 220 * t) + random.uniform(-0.05, 0.05)
    frames += struct.pack("<hh", int(32767 * left), int(32767 * max(-1.0, min(1.0, right))))

with wave.open("chirp.wav", "wb") as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(bytes(frames))
