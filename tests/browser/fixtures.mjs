// The browser test's inputs, made here, and the Linux build run on them:
// what the page must match byte for byte.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// A canonical 44-byte WAVE header and `frames` frames of `sample(frame,
// channel)`, each sample `bits` wide (8-bit unsigned, else signed).
export function makeWave({ channels, bits, rate, frames, sample }) {
  const bytesPerSample = bits / 8;
  const dataSize = frames * channels * bytesPerSample;
  const b = Buffer.alloc(44 + dataSize);
  writeHeader(b, { channels, bits, rate, dataSize });
  let at = 44;
  for (let f = 0; f < frames; f++) {
    for (let c = 0; c < channels; c++) {
      const v = sample(f, c);
      if (bits === 8) b.writeUInt8(v & 0xff, at);
      else b.writeIntLE(v, at, bytesPerSample);
      at += bytesPerSample;
    }
  }
  return b;
}

function writeHeader(b, { channels, bits, rate, dataSize }) {
  const bytesPerSample = bits / 8;
  b.write('RIFF', 0, 'latin1');
  b.writeUInt32LE(36 + dataSize, 4);
  b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(channels, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * channels * bytesPerSample, 28);
  b.writeUInt16LE(channels * bytesPerSample, 32);
  b.writeUInt16LE(bits, 34);
  b.write('data', 36, 'latin1');
  b.writeUInt32LE(dataSize, 40);
}

// A file of `dataSize` bytes of silence, 16-bit stereo at 44.1 kHz, that
// takes no room on the disk (its data is a hole): large enough for a run
// that lasts.
export function writeSilence(file, dataSize) {
  const header = Buffer.alloc(44);
  writeHeader(header, { channels: 2, bits: 16, rate: 44100, dataSize });
  fs.writeFileSync(file, header);
  fs.truncateSync(file, 44 + dataSize);
}

// Runs the native korvane in a folder of its own holding the input under its
// name (a file, or a folder of its name when `file` is one): both streams
// into one file (as `2>&1`), and again with standard error alone. Returns
// the exit status as main returned it, the bytes, and the pictures the run
// wrote (new files, or files whose bytes it changed), by name in order.
export function runNative(native, scratch, file, args) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const name = path.basename(file);
  const folder = fs.statSync(file).isDirectory();
  const run = (outFd, errFd) => {
    fs.rmSync(path.join(dir, 'run'), { recursive: true, force: true });
    fs.mkdirSync(path.join(dir, 'run'));
    if (folder) fs.mkdirSync(path.join(dir, 'run', name));
    else fs.copyFileSync(file, path.join(dir, 'run', name));
    const r = spawnSync(native, [name, ...args], { cwd: path.join(dir, 'run'), stdio: ['ignore', outFd, errFd] });
    if (r.error) throw r.error;
    return r.status;
  };
  const errFd = fs.openSync(path.join(dir, 'stderr'), 'w');
  run('ignore', errFd);
  fs.closeSync(errFd);
  const bothFd = fs.openSync(path.join(dir, 'both'), 'w');
  const code = run(bothFd, bothFd);
  fs.closeSync(bothFd);
  const pictures = {};
  const original = folder ? null : fs.readFileSync(file);
  for (const entry of fs.readdirSync(path.join(dir, 'run')).sort()) {
    if (entry === name && (folder || fs.readFileSync(path.join(dir, 'run', entry)).equals(original))) continue;
    pictures[entry] = fs.readFileSync(path.join(dir, 'run', entry));
  }
  return {
    status: String(code === 255 ? -1 : code),
    bytes: fs.readFileSync(path.join(dir, 'both')),
    stderr: fs.readFileSync(path.join(dir, 'stderr')),
    pictures,
  };
}
