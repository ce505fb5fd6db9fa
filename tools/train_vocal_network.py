#!/usr/bin/python3
"""Trains the constants of the own vocal level network and writes them as a C++ table.

Material is made here, at the analysis rate of 11025 Hz:
  - speech from espeak-ng (several voices, pitches and speeds, resampled with sox);
  - singing-like voiced tones: a glottal harmonic series shaped by vowel formants, with note
    glides, vibrato and jitter;
  - synthetic music: kick, snare, hats, bass, held chords and pads, plucked arpeggios, and now
    and then a lead synth (steady or with a little vibrato), labelled as no voice;
  - other sound that is no voice: broadband noise (white, pink), pure tones and pure-sine
    chords, plain beats of sine kicks and white-noise hats, and sparse percussion with silence
    between the hits.
Voices are mixed over music at several levels, and music, drums and noise also appear alone.
The 84 network inputs of every 512-sample step come from the project's own feature code through
the dump tool (bench/tool_vocal_features.cpp), so training and use see the same numbers.
A step is labelled as voice when the voice stem carries real energy in the step's window.

The network is 84 inputs (standardised by the training set's means and deviations) → 24 tanh
units → one logistic output whose bias is fixed at -1.2369799613952637.

Usage: tools/train_vocal_network.py --tool build/bin/sorvane-vocal_features \
           [--out src/analysis/vocal_network_table.cpp] [--clips 640] [--seed 7] [--starts 3]
Needs python3-numpy, espeak-ng and sox. Runs in about twenty minutes.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

# One BLAS thread: sums in a fixed order, so the same run gives the same table.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402

R = 11025
STEP = 512
OUTPUT_BIAS = -1.2369799613952637

SENTENCES = [
    "I can feel the rhythm moving through the night",
    "we were dancing on the edge of the summer light",
    "hold me closer now and never let me go",
    "every single moment that we ever had together",
    "the city lights are calling out my name tonight",
    "take my hand and we will run until the morning",
    "nobody knows the way it feels to be alone",
    "turn the music up and let the people sing along",
    "one more time we celebrate the feeling",
    "under the stars we are shining brighter than before",
    "ich will mit dir tanzen bis die sonne aufgeht",
    "la vie est belle quand tu chantes avec moi",
    "vamos a bailar toda la noche sin parar",
    "the weather report says rain for the weekend",
    "please remember to bring the documents tomorrow",
]
VOICES = ["en", "en+f2", "en+f3", "en+f4", "en+m3", "en+m7", "en-us", "de", "fr", "es", "it"]

# Vowel formants (Hz) and bandwidths for the sung tones.
VOWELS = [
    ((800, 1150, 2900), (80, 90, 120)),
    ((400, 1600, 2700), (60, 80, 120)),
    ((350, 1700, 2700), (50, 100, 120)),
    ((450, 800, 2830), (70, 80, 100)),
    ((325, 700, 2530), (50, 60, 170)),
    ((600, 1040, 2250), (60, 70, 110)),
]


def read_wav(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
        channels = w.getnchannels()
    assert width == 2
    x = np.frombuffer(frames, dtype="<i2").astype(np.float32) / 32768.0
    if channels > 1:
        x = x.reshape(-1, channels).mean(axis=1)
    return x


def speech(rng, work, index):
    text = SENTENCES[rng.integers(len(SENTENCES))]
    voice = VOICES[rng.integers(len(VOICES))]
    pitch = int(rng.integers(20, 90))
    speed = int(rng.integers(110, 190))
    raw = os.path.join(work, "s%d.wav" % index)
    out = os.path.join(work, "s%d_r.wav" % index)
    subprocess.run(["espeak-ng", "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", raw, text],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # -R and -D: no random dither, so the material is the same on every run.
    subprocess.run(["sox", "-R", "-D", raw, "-r", str(R), "-c", "1", "-b", "16", out], check=True,
                   stderr=subprocess.DEVNULL)
    x = read_wav(out)
    peak = np.max(np.abs(x)) + 1e-9
    return x / peak * 0.5


def formant_gain(freq, vowel):
    centres, widths = vowel
    g = np.zeros_like(freq)
    for c, b, amp in zip(centres, widths, (1.0, 0.6, 0.35)):
        g += amp / (1.0 + ((freq - c) / b) ** 2)
    return g + 0.02


def sing(rng, seconds):
    n = int(seconds * R)
    f0 = np.zeros(n)
    amp = np.zeros(n)
    vowel_a = np.zeros(n, dtype=int)
    t = 0
    base = rng.uniform(45, 72)  # midi
    while t < n:
        length = int(rng.uniform(0.25, 1.3) * R)
        note = base + rng.integers(-5, 8)
        end = min(n, t + length)
        f0[t:end] = 440.0 * 2 ** ((note - 69) / 12.0)
        rest = rng.random() < 0.25
        if not rest:
            env = np.ones(end - t)
            a = min(len(env), int(0.04 * R))
            r = min(len(env), int(0.08 * R))
            env[:a] = np.linspace(0, 1, a)
            env[len(env) - r:] *= np.linspace(1, 0, r)
            amp[t:end] = env * rng.uniform(0.6, 1.0)
        vowel_a[t:end] = rng.integers(len(VOWELS))
        t = end
    # Glides between notes, vibrato that sets in, slow drift and jitter.
    glide = int(rng.uniform(0.02, 0.09) * R)
    kernel = np.ones(glide) / glide
    logf = np.convolve(np.log(np.maximum(f0, 1.0)), kernel, mode="same")
    time = np.arange(n) / R
    rate = rng.uniform(4.5, 6.8)
    depth = rng.uniform(15, 70) / 1200.0 * np.log(2)
    vib = depth * np.sin(2 * np.pi * rate * time + rng.uniform(0, 6.28))
    drift = np.convolve(rng.normal(0, 1, n), np.ones(800) / 800, mode="same") * 0.02
    f = np.exp(logf + vib + drift)
    phase = np.cumsum(2 * np.pi * f / R)
    out = np.zeros(n)
    tilt = rng.uniform(0.6, 1.2)
    for k in range(1, 40):
        hk = k * f
        gain = np.where(hk < 4800, 1.0 / k ** tilt, 0.0)
        if not np.any(gain):
            break
        g = np.zeros(n)
        for v in range(len(VOWELS)):
            mask = vowel_a == v
            if np.any(mask):
                g[mask] = formant_gain(hk[mask], VOWELS[v])
        out += gain * g * np.sin(k * phase)
    breath = rng.normal(0, 1, n) * 0.02
    out = (out + breath * np.convolve(np.abs(out), np.ones(64) / 64, mode="same")) * amp
    peak = np.max(np.abs(out)) + 1e-9
    return (out / peak * 0.5).astype(np.float32)


def decay(n, tau):
    return np.exp(-np.arange(n) / (tau * R))


def additive(freq, n, harmonics, rolloff, detune_cents=0.0):
    t = np.arange(n) / R
    out = np.zeros(n)
    for k in range(1, harmonics + 1):
        if k * freq >= 5000:
            break
        out += np.sin(2 * np.pi * k * freq * t * 2 ** (detune_cents / 1200.0)) / k ** rolloff
    return out


def music(rng, seconds, parts):
    n = int(seconds * R)
    out = np.zeros(n)
    bpm = rng.uniform(96, 140)
    beat = 60.0 / bpm
    tonic = rng.integers(36, 48)
    minor = rng.random() < 0.5
    steps = [0, 5, 7, 0] if rng.random() < 0.5 else [0, 9 if not minor else 8, 5, 7]
    third = 3 if minor else 4

    def put(sig, start, gain):
        s = int(start * R)
        if s >= n:
            return
        e = min(n, s + len(sig))
        out[s:e] += sig[: e - s] * gain

    beats = int(seconds / beat)
    for b in range(beats):
        t0 = b * beat
        bar = b // 4
        root = tonic + steps[bar % len(steps)]
        if "kick" in parts and (b % 1 == 0):
            m = int(0.35 * R)
            tt = np.arange(m) / R
            f = 45 + 110 * np.exp(-tt / 0.03)
            put(np.sin(2 * np.pi * np.cumsum(f) / R) * decay(m, 0.12), t0, 0.9)
        if "snare" in parts and b % 2 == 1:
            m = int(0.2 * R)
            sn = rng.normal(0, 1, m) * decay(m, 0.06) * 0.5 + np.sin(2 * np.pi * 185 * np.arange(m) / R) * decay(m, 0.05)
            put(sn, t0, 0.5)
        if "hats" in parts:
            for h in range(2):
                m = int(0.05 * R)
                hn = np.diff(rng.normal(0, 1, m + 1)) * decay(m, 0.012)
                put(hn, t0 + h * beat / 2, 0.25)
        if "bass" in parts:
            m = int(beat * R * 0.9)
            f = 440.0 * 2 ** ((root - 12 - 69) / 12.0)
            put(additive(f, m, 3, 1.5) * decay(m, 0.5), t0, 0.5)
        if b % 4 == 0:
            m = int(4 * beat * R)
            if "chords" in parts:
                sig = np.zeros(m)
                for iv in (0, third, 7, 12):
                    f = 440.0 * 2 ** ((root + 12 + iv - 69) / 12.0)
                    sig += additive(f, m, 5, 1.3) + additive(f, m, 5, 1.3, detune_cents=6)
                env = np.minimum(1, np.arange(m) / (0.05 * R)) * np.minimum(1, (m - np.arange(m)) / (0.1 * R))
                put(sig * env, t0, 0.08)
            if "pad" in parts:
                sig = np.zeros(m)
                for iv in (0, 7, third + 12):
                    f = 440.0 * 2 ** ((root + 24 + iv - 69) / 12.0)
                    sig += additive(f, m, 12, 1.0)
                put(sig * np.minimum(1, np.arange(m) / (0.5 * R)), t0, 0.03)
        if "arp" in parts:
            for s in range(4):
                m = int(beat / 4 * R)
                iv = [0, third, 7, 12][(b * 4 + s) % 4]
                f = 440.0 * 2 ** ((root + 24 + iv - 69) / 12.0)
                put(additive(f, m, 6, 1.0) * decay(m, 0.08), t0 + s * beat / 4, 0.12)
        if "piano" in parts and b % 2 == 0:
            m = int(2 * beat * R)
            sig = np.zeros(m)
            for iv in (0, third, 7):
                f = 440.0 * 2 ** ((root + 12 + iv - 69) / 12.0)
                sig += additive(f, m, 8, 1.1) * decay(m, 0.5)
            put(sig, t0, 0.12)
    if "block" in parts:
        # Held block chords that change every one or two seconds, no fades.
        t = 0.0
        length = rng.choice([1.0, 1.5, 2.0])
        harmonics = int(rng.integers(2, 7))
        while t < seconds:
            m = int(length * R)
            root = tonic + 12 + rng.choice([0, 2, 3, 5, 7, 8, 9, 10])
            sig = np.zeros(m)
            for iv in (0, third, 7):
                f = 440.0 * 2 ** ((root + iv - 69) / 12.0)
                sig += additive(f, m, harmonics, rng.uniform(0.8, 2.0))
            put(sig, t, 0.1)
            t += length
    if "lead" in parts:
        # A synth lead: saw-like, no formants, steady notes, sometimes a little vibrato.
        t = 0
        vib = rng.uniform(0, 25) / 1200.0 if rng.random() < 0.5 else 0.0
        while t < n:
            m = int(rng.choice([0.5, 1.0, 2.0]) * beat * R)
            note = tonic + 24 + rng.choice([0, 2, 3, 5, 7, 10, 12])
            f = 440.0 * 2 ** ((note - 69) / 12.0)
            tt = np.arange(m) / R
            ff = f * 2 ** (vib * np.sin(2 * np.pi * 5.5 * tt))
            ph = np.cumsum(2 * np.pi * ff / R)
            sig = sum(np.sin(k * ph) / k for k in range(1, 12) if k * f < 4800)
            put(sig * np.minimum(1, np.arange(m) / (0.01 * R)) * decay(m, 0.8), t / R, 0.1)
            t += m
    if "noise" in parts:
        out += np.convolve(rng.normal(0, 1, n), np.ones(4) / 4, mode="same") * 0.05
    if "white" in parts or "pink" in parts:
        # Broadband noise, steady or slowly swelling, under or instead of the music.
        level = rng.uniform(0.02, 0.3) if len(parts) > 1 else 0.3
        swell = 1 + 0.5 * np.sin(2 * np.pi * rng.uniform(0.02, 0.3) * np.arange(n) / R) * (rng.random() < 0.5)
        out += coloured_noise(rng, n, "pink" in parts) * level * swell
    if "tones" in parts:
        # Pure sines, alone or a few at once, held for a while or stepping quickly, now and then
        # gliding to the next.
        t = 0
        longest = 3.0 if rng.random() < 0.5 else 0.8
        while t < n:
            m = int(rng.uniform(0.15, longest) * R)
            count = int(rng.integers(1, 4))
            sig = np.zeros(m)
            tt = np.arange(m) / R
            for _ in range(count):
                f = 440.0 * 2 ** ((rng.uniform(36, 96) - 69) / 12.0)
                glide = 2 ** (rng.uniform(-1, 1) * tt / (m / R)) if rng.random() < 0.2 else 1.0
                sig += np.sin(2 * np.pi * np.cumsum(f * glide) / R + rng.uniform(0, 6.28))
            env = np.minimum(1, np.minimum(tt / 0.005, (m / R - tt) / 0.005))
            put(sig * env / count, t / R, 0.3)
            t += m + (int(rng.uniform(0, 0.5) * R) if rng.random() < 0.3 else 0)
    if "sines" in parts:
        # Pure-sine chords, a bar each.
        for b in range(0, beats, 4):
            m = int(4 * beat * R)
            root = tonic + 12 + steps[(b // 4) % len(steps)]
            sig = sum(np.sin(2 * np.pi * 440.0 * 2 ** ((root + iv - 69) / 12.0) * np.arange(m) / R)
                      for iv in (0, third, 7, 12))
            put(sig, b * beat, 0.08)
    if "whitehats" in parts:
        # Plain white-noise bursts on the off-beats (or every eighth).
        every = 1 if rng.random() < 0.5 else 2
        for b in range(beats * 2):
            if b % 2 == 1 or every == 1:
                m = int(rng.uniform(0.03, 0.12) * R)
                put(rng.uniform(-1, 1, m) * decay(m, rng.uniform(0.01, 0.04)), b * beat / 2, 0.2)
    if "sparse" in parts:
        # A few hits far apart: sine kicks and toms, noise claps and crashes.
        t = rng.uniform(0, 1)
        while t < seconds:
            kind = rng.integers(3)
            if kind == 0:
                m = int(0.4 * R)
                tt = np.arange(m) / R
                f = rng.uniform(40, 120) * (1 + rng.uniform(0.5, 3) * np.exp(-tt / 0.04))
                sig = np.sin(2 * np.pi * np.cumsum(f) / R) * decay(m, rng.uniform(0.05, 0.2))
            else:
                m = int(rng.uniform(0.1, 1.0) * R)
                sig = rng.normal(0, 0.5, m) * decay(m, rng.uniform(0.02, 0.3))
            put(sig, t, rng.uniform(0.3, 1.0))
            t += rng.uniform(0.3, 2.5)
    peak = np.max(np.abs(out)) + 1e-9
    return (out / peak * 0.6).astype(np.float32)


def coloured_noise(rng, n, pink):
    """White noise, or pink noise (power falling by 3 dB per octave), at unit deviation."""
    x = rng.normal(0, 1, n)
    if pink:
        spectrum = np.fft.rfft(x)
        f = np.arange(len(spectrum), dtype=np.float64)
        f[0] = 1.0
        x = np.fft.irfft(spectrum / np.sqrt(f), n)
    return x / (np.std(x) + 1e-12)


def step_labels(voice, frames):
    """1 where the voice stem has real energy in the step's centred 1024-sample window."""
    padded = np.concatenate([np.zeros(1024), voice.astype(np.float64), np.zeros(1024)])
    energy = np.array([np.mean(padded[512 * t + 768: 512 * t + 1792] ** 2) for t in range(frames)])
    active = energy[energy > 1e-8]
    if len(active) == 0:
        return np.zeros(frames, dtype=np.float32)
    reference = np.percentile(active, 75)
    return (energy > 0.02 * reference).astype(np.float32)


TONAL = ["chords", "pad", "arp", "piano", "lead", "block"]
ALL_PARTS = ["kick", "snare", "hats", "bass", "chords", "pad", "arp", "piano", "lead", "noise", "block", "sines",
             "whitehats", "pink"]
SOMETIMES = {"lead": 0.25, "noise": 0.2, "block": 0.3, "sines": 0.2, "whitehats": 0.25, "pink": 0.1}


PLAIN = [["white"], ["pink"], ["tones"], ["tones"], ["sparse"], ["sines", "kick", "whitehats"],
         ["sines", "whitehats"], ["sines", "kick"], ["tones", "sparse"], ["kick", "whitehats"],
         ["white", "kick"], ["pink", "sines"], ["sines", "kick", "whitehats", "bass"]]


def pick_parts(rng):
    """Full arrangements, drums alone, one or two tonal instruments alone, or plain sound that
    is no voice: noise, pure tones, sine chords with plain beats, sparse hits."""
    r = rng.random()
    if r < 0.25:
        return list(PLAIN[rng.integers(len(PLAIN))])
    if r < 0.52:
        count = int(rng.integers(1, 3))
        return list(rng.choice(TONAL, size=count, replace=False))
    if r < 0.57:
        return ["kick", "hats"] if rng.random() < 0.5 else ["noise"]
    return [p for p in ALL_PARTS if rng.random() < SOMETIMES.get(p, 0.6)]


def make_clip(rng, work, index, seconds):
    n = int(seconds * R)
    parts = pick_parts(rng)
    voice = np.zeros(n, dtype=np.float32)
    with_voice = rng.random() < 0.55
    if with_voice:
        t = int(rng.uniform(0.5, 4) * R)
        while t < n - R:
            if rng.random() < 0.45:
                v = speech(rng, work, index * 100 + t % 97)
            else:
                v = sing(rng, rng.uniform(3, 9))
            e = min(n, t + len(v))
            voice[t:e] += v[: e - t]
            t = e + int(rng.uniform(0.5, 6) * R)
    alone = with_voice and rng.random() < 0.12
    backing = music(rng, seconds, parts) if parts and not alone else np.zeros(n, dtype=np.float32)
    # A voice buried in loud broadband noise is not what the labels should teach.
    gain_db = rng.uniform(0, 9) if parts in (["white"], ["pink"]) else rng.uniform(-9, 9)
    mix = backing + voice * (10 ** (gain_db / 20))
    peak = np.max(np.abs(mix)) + 1e-9
    mix = mix / peak * rng.uniform(0.2, 0.9)
    frames = n // STEP
    labels = step_labels(voice, frames)
    return mix.astype(np.float32), labels


def inputs_of(tool, work, mix):
    src = os.path.join(work, "mix.f32")
    dst = os.path.join(work, "inputs.f32")
    mix.astype("<f4").tofile(src)
    subprocess.run([tool, "inputs", src, dst], check=True, stderr=subprocess.DEVNULL)
    return np.fromfile(dst, dtype="<f4").reshape(-1, 84).astype(np.float64)


def train(x, y, rng, iterations, hidden=24):
    centres = x.mean(axis=0)
    scales = x.std(axis=0) + 1e-3
    xs = (x - centres) / scales
    n, d = xs.shape
    w1 = rng.normal(0, 1.0 / np.sqrt(d), (hidden, d))
    b1 = np.zeros(hidden)
    w2 = rng.normal(0, 0.3, hidden)
    params = [w1, b1, w2]
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    pos = y.mean()
    # Voice steps count a little more: the plain non-voice material is plentiful and easy.
    weights = np.where(y > 0.5, 0.55 / pos, 0.45 / (1 - pos))
    lr, beta1, beta2, decay_l2 = 0.01, 0.9, 0.999, 1e-4
    batch = 4096
    for it in range(1, iterations + 1):
        idx = rng.integers(0, n, batch)
        xb, yb, wb = xs[idx], y[idx], weights[idx]
        a = xb @ w1.T + b1
        h = np.tanh(a)
        z = OUTPUT_BIAS + h @ w2
        p = 1 / (1 + np.exp(-z))
        dz = (p - yb) * wb / batch
        g2 = h.T @ dz + decay_l2 * w2
        dh = np.outer(dz, w2) * (1 - h ** 2)
        g1 = dh.T @ xb + decay_l2 * w1
        gb1 = dh.sum(axis=0)
        for i, g in enumerate([g1, gb1, g2]):
            m[i] = beta1 * m[i] + (1 - beta1) * g
            v[i] = beta2 * v[i] + (1 - beta2) * g * g
            mh = m[i] / (1 - beta1 ** it)
            vh = v[i] / (1 - beta2 ** it)
            params[i] -= lr * mh / (np.sqrt(vh) + 1e-8)
        if it % 1000 == 0:
            lr *= 0.6
    return centres, scales, w1, b1, w2


def predict(model, x):
    centres, scales, w1, b1, w2 = model
    h = np.tanh(((x - centres) / scales) @ w1.T + b1)
    return 1 / (1 + np.exp(-(OUTPUT_BIAS + h @ w2)))


def smoothed(p):
    k = np.ones(9)
    num = np.convolve(p, k, mode="same")
    den = np.convolve(np.ones_like(p), k, mode="same")
    return num / den


def write_table(path, model):
    centres, scales, w1, b1, w2 = model

    def floats(values):
        return ", ".join("%.9gf" % float(np.float32(v)) for v in values)

    lines = [
        "// Generated by tools/train_vocal_network.py; do not edit.",
        '#include "analysis/vocal_network.h"',
        "",
        "namespace sorvane::vocal_network {",
        "",
        "const float centres[84] = {%s};" % floats(centres),
        "const float scales[84] = {%s};" % floats(scales),
        "const float hidden[24][84] = {",
    ]
    lines += ["    {%s}," % floats(row) for row in w1]
    lines += [
        "};",
        "const float hiddenBias[24] = {%s};" % floats(b1),
        "const float output[24] = {%s};" % floats(w2),
        "",
        "}  // namespace sorvane::vocal_network",
        "",
    ]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src", "analysis",
                                                  "vocal_network_table.cpp"))
    ap.add_argument("--clips", type=int, default=640)
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--iterations", type=int, default=6000)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--starts", type=int, default=3)
    args = ap.parse_args()
    rng = np.random.default_rng(args.seed)
    xs, ys, groups = [], [], []
    with tempfile.TemporaryDirectory() as work:
        for i in range(args.clips):
            mix, labels = make_clip(rng, work, i, args.seconds)
            x = inputs_of(args.tool, work, mix)
            frames = min(len(x), len(labels))
            xs.append(x[:frames])
            ys.append(labels[:frames])
            groups.append(np.full(frames, i))
            if (i + 1) % 16 == 0:
                print("made %d clips" % (i + 1), file=sys.stderr)
    x = np.concatenate(xs)
    y = np.concatenate(ys)
    g = np.concatenate(groups)
    held = g % 5 == 0
    print("frames %d, voice share %.2f" % (len(y), y.mean()), file=sys.stderr)
    # A few starts from different initial weights; the one that agrees best with the held-out
    # clips is kept (small networks land in rather different places).
    state = rng.bit_generator.state
    model, best = None, -1.0
    for start in range(args.starts):
        rng = np.random.default_rng()
        rng.bit_generator.state = state
        if start:
            rng.normal(size=start)
        candidate = train(x[~held], y[~held], rng, args.iterations)
        acc = np.mean((predict(candidate, x[held]) > 0.5) == (y[held] > 0.5))
        print("start %d: held-out step accuracy %.4f" % (start, acc), file=sys.stderr)
        if acc > best:
            model, best = candidate, acc
    for name, mask in (("train", ~held), ("held out", held)):
        p = predict(model, x[mask])
        acc = np.mean((p > 0.5) == (y[mask] > 0.5))
        print("%s: step accuracy %.3f" % (name, acc), file=sys.stderr)
    # Smoothed per clip, as the detector levels them: share of voice steps at level ≥ 2 and of
    # non-voice steps at level ≤ 1, on the held-out clips.
    hits = misses = 0
    for i in np.unique(g[held]):
        mask = g == i
        s = smoothed(predict(model, x[mask]))
        lab = y[mask] > 0.5
        hits += np.sum((s >= 0.4375) == lab)
        misses += np.sum((s >= 0.4375) != lab)
    print("held out, levels ≥ 2 agree with labels: %.3f" % (hits / (hits + misses)), file=sys.stderr)
    write_table(args.out, model)
    print("wrote %s" % args.out, file=sys.stderr)


if __name__ == "__main__":
    main()
