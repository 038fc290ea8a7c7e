// Benchmark of the web page: korvane compiled to WebAssembly, run by the page
// in headless chromium, on an hour of 16-bit stereo sound, beside the Linux
// build on the same file. Prints figures only; it is not a test.
//
//   node bench/web.mjs [WEB_DIR [NATIVE_KORVANE [BIG_WAV]]]
//
// Defaults: build/wasm/web, build/release/korvane, and
// $KORVANE_BENCH_DIR/big.wav (else /tmp/korvane-bench/big.wav), which
// bench/run makes (or: make_wave big.wav 3600 2 16, from bench/make_wave.cpp).
// Needs the browser test's packages: `npm ci` in tests/browser.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { convertThroughPage, launchChromium, servePage } from '../tests/browser/harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const webDir = path.resolve(process.argv[2] ?? path.join(repo, 'build/wasm/web'));
const native = path.resolve(process.argv[3] ?? path.join(repo, 'build/release/korvane'));
const big = path.resolve(process.argv[4] ??
  path.join(process.env.KORVANE_BENCH_DIR ?? '/tmp/korvane-bench', 'big.wav'));
const RUNS = 3;
if (!fs.existsSync(big)) {
  console.error(`bench/web: ${big} is missing; make it with bench/run, or make_wave ${big} 3600 2 16`);
  process.exit(1);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-bench-'));
const cases = [['1.1 s from 1800 s', ['1800', '1.1']], ['the whole hour', ['0', '3600']]];

// The Linux build: wall time and peak resident memory, by GNU time.
function nativeRun(args) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const r = spawnSync('/usr/bin/time', ['-f', '%e %M', native, big, ...args],
    { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'], encoding: 'latin1' });
  const [seconds, kib] = r.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { ms: seconds * 1000, bytes: kib * 1024 };
}

const site = await servePage(webDir);
const browser = await launchChromium(fs.mkdtempSync(path.join(scratch, 'profile-')));
const page = await browser.newPage();
await page.goto(`${site.origin}/`, { waitUntil: 'load' });

console.log(`korvane web benchmark, ${new Date().toISOString().slice(0, 16)} UTC, ${os.cpus().length} CPUs, ` +
  `load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}`);
console.log(`input: ${big}, ${fs.statSync(big).size} bytes; median of ${RUNS} runs each`);
for (const [title, [start, length]] of cases) {
  const web = [];
  for (let i = 0; i < RUNS; i++) {
    const clicked = performance.now();
    await convertThroughPage(page, big, { start, length }, { timeout: 600000 });
    const total = performance.now() - clicked;
    const r = await page.$eval('#status', (el) => ({ status: el.textContent, ...el.dataset }));
    if (r.status !== '0') throw new Error(`the page's run ended with ${r.status}`);
    web.push({ ms: Number(r.milliseconds), total, bytes: Number(r.memoryBytes) });
  }
  const nat = Array.from({ length: RUNS }, () => nativeRun([start, length]));
  console.log(`${title} (${start} ${length}):`);
  console.log(`  page:   main ${median(web.map((w) => w.ms)).toFixed(0)} ms, ` +
    `click to pictures shown ${median(web.map((w) => w.total)).toFixed(0)} ms, ` +
    `WebAssembly memory ${mib(Math.max(...web.map((w) => w.bytes)))}`);
  console.log(`  native: ${median(nat.map((n) => n.ms)).toFixed(0)} ms, ` +
    `peak resident memory ${mib(Math.max(...nat.map((n) => n.bytes)))}`);
}
await browser.close();
await site.close();
fs.rmSync(scratch, { recursive: true, force: true });
