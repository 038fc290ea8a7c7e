// Benchmark of the web page: korvane compiled to WebAssembly, run by the page
// in headless chromium and firefox-esr on an hour of 16-bit stereo sound,
// against a fixed read floor in the same browser: a worker that only reads
// the same file through FileReaderSync in 16 MiB windows and touches one
// byte of each. The cases take turns, run after run, so that a slow spell of
// the machine falls on all of them. Then the browser's memory (the sum of
// the proportional set sizes of all its processes) before and after playing
// a minute of the hour. Prints figures only; it is not a test.
//
//   node bench/web.mjs [--runs N] [--play SECONDS] [--browser NAME]
//                      [WEB_DIR [NATIVE_KORVANE [BIG_WAV]]]
//
// Defaults: 5 runs, 60 s of playing, both browsers, build/wasm/web,
// build/release/korvane, and $KORVANE_BENCH_DIR/big.wav (else
// /tmp/korvane-bench/big.wav), which bench/run makes (or: make_wave big.wav
// 3600 2 16, from bench/make_wave.cpp). Needs the browser test's packages
// (`npm ci` in tests/browser), and pulseaudio for a sound device: a server
// of the benchmark's own is started with a sink that discards the sound.
//
// Cases: the floor; the page's overview (from choosing the file to its
// strips decoded; skipped for a page without one); the whole hour
// converted (0 3600) and 1.1 s from its middle (1800 1.1), each from the
// click on Convert to the pictures drawn (or decoded, where too large for a
// canvas). The page's times are taken in
// the page, so that the driver's round trips do not count. The native
// build runs the same two ranges.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  convertThroughPage, launchChromium, launchFirefox, servePage, sleep, waitFor,
} from '../tests/browser/harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argv = process.argv.slice(2);
let RUNS = 5;
let PLAY_SECONDS = 60;
let browsers = [['chromium', launchChromium], ['firefox-esr', launchFirefox]];
while (argv[0]?.startsWith('--')) {
  const [option, value] = argv.splice(0, 2);
  if (option === '--runs') {
    RUNS = Number(value);
    if (!Number.isInteger(RUNS) || RUNS < 1) throw new Error('--runs needs a whole number from 1');
  } else if (option === '--play') {
    PLAY_SECONDS = Number(value);
    if (!(PLAY_SECONDS >= 0)) throw new Error('--play needs a number of seconds');
  } else if (option === '--browser') {
    browsers = browsers.filter(([name]) => name === value);
    if (browsers.length === 0) throw new Error('--browser is chromium or firefox-esr');
  } else {
    throw new Error(`unknown option ${option}`);
  }
}
const webDir = path.resolve(argv[0] ?? path.join(repo, 'build/wasm/web'));
const native = path.resolve(argv[1] ?? path.join(repo, 'build/release/korvane'));
const big = path.resolve(argv[2] ??
  path.join(process.env.KORVANE_BENCH_DIR ?? '/tmp/korvane-bench', 'big.wav'));
if (!fs.existsSync(big)) {
  console.error(`bench/web: ${big} is missing; make it with bench/run, or make_wave ${big} 3600 2 16`);
  process.exit(1);
}

const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-bench-'));

// The Linux build: wall time by this process's clock (GNU time's %e counts
// in hundredths of a second, which rounds 1.1 s of the hour to 0), peak
// resident memory by GNU time.
function nativeRun(args) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const started = process.hrtime.bigint();
  const r = spawnSync('/usr/bin/time', ['-f', '%M', native, big, ...args],
    { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'], encoding: 'latin1' });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const kib = Number(r.stderr.trim().split('\n').pop());
  return { ms, bytes: kib * 1024 };
}

// The read floor: a worker of a blank page that reads the file as the page's
// worker could at best, and nothing else.
const FLOOR_WORKER = `
onmessage = (event) => {
  const file = event.data;
  const reader = new FileReaderSync();
  const WINDOW = 16 * 1024 * 1024;
  const started = performance.now();
  let touched = 0;
  for (let at = 0; at < file.size; at += WINDOW) {
    const bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(at, Math.min(file.size, at + WINDOW))));
    touched += bytes[0];
  }
  postMessage({ ms: performance.now() - started, touched });
};`;

async function floorPage(browser) {
  const page = await browser.newPage();
  await page.setContent('<input type="file" id="file">');
  await (await page.$('#file')).uploadFile(big);
  await page.evaluate((source) => {
    window.floorWorker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  }, FLOOR_WORKER);
  return async () => {
    const started = performance.now();
    const r = await page.evaluate(() => new Promise((resolve) => {
      window.floorWorker.onmessage = (event) => resolve(event.data);
      window.floorWorker.postMessage(document.getElementById('file').files[0]);
    }));
    return { ms: performance.now() - started, inWorker: r.ms };
  };
}

// The page's overview, from choosing the file to its strips decoded: null
// for a page that has none.
// Timed in the page, from the input's change event to the strips decoded.
async function overviewOf(page) {
  if (!await page.$('#overview')) return null;
  // Emptied first: choosing the file the input already holds is no change.
  await page.$eval('#input', (el) => { el.value = ''; });
  await page.evaluate(() => {
    const overview = document.getElementById('overview');
    delete overview.dataset.args;
    window.korvaneOverviewTime = new Promise((resolve) => {
      let chosen = 0;
      document.getElementById('input').addEventListener('change', () => { chosen = performance.now(); },
        { once: true, capture: true });
      const observer = new MutationObserver(async () => {
        if (!overview.dataset.args) return;
        observer.disconnect();
        await Promise.all([...overview.querySelectorAll('img')].map((i) => i.decode().catch(() => {})));
        resolve(performance.now() - chosen);
      });
      observer.observe(overview, { attributes: true, attributeFilter: ['data-args'] });
    });
  });
  await (await page.$('#input')).uploadFile(big);
  // Awaited in one evaluation: a driver that polls the page while it reads
  // slows the reads (see convertThroughPage).
  return {
    ms: await page.evaluate(() => window.korvaneOverviewTime),
    args: await page.$eval('#overview', (el) => el.dataset.args),
  };
}

async function conversion(page, start, length) {
  const total = await convertThroughPage(page, null, { start, length }, { timeout: 600000 });
  const r = await page.$eval('#status', (el) => ({ status: el.textContent, ...el.dataset }));
  if (r.status !== '0') throw new Error(`the page's run ended with ${r.status}`);
  return {
    ms: total, main: Number(r.milliseconds), setup: Number(r.setupMs), bytes: Number(r.memoryBytes),
    read: Number(r.readMs), copy: Number(r.copyMs), requests: Number(r.requests),
  };
}

// The sum of the proportional set sizes (PSS) of process `pid` and all its
// descendants: what the browser holds in memory, shared pages split fairly.
function pssBytes(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const ppid = Number(fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* a process that has ended meanwhile */ }
  }
  let total = 0;
  const todo = [pid];
  while (todo.length > 0) {
    const p = todo.pop();
    todo.push(...(children.get(p) ?? []));
    try {
      const m = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (m) total += Number(m[1]) * 1024;
    } catch { /* ended, or not ours to read */ }
  }
  return total;
}

// A sound device for the browsers: a PulseAudio server of this run's own,
// with a sink that discards the sound, so that playing runs in real time.
function startSoundServer() {
  const dir = fs.mkdtempSync(path.join(scratch, 'sound-'));
  process.env.XDG_RUNTIME_DIR = dir;
  const r = spawnSync('pulseaudio', ['--daemonize', '--no-cpu-limit', '-n', '--exit-idle-time=-1', '--disallow-exit',
    '--load=module-null-sink', '--load=module-native-protocol-unix', '--log-level=error'], { stdio: 'inherit' });
  if (r.status !== 0) throw new Error('pulseaudio did not start (Debian 12: the package pulseaudio)');
  return () => spawnSync('pulseaudio', ['--kill']);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (floorMs, title, xs, extra = '') => {
  const ms = median(xs.map((r) => r.ms));
  const all = xs.map((r) => r.ms.toFixed(0)).join(' ');
  console.log(`  ${title.padEnd(40)} ${ms.toFixed(0).padStart(6)} ms  ${(ms / floorMs).toFixed(2)}x floor  (${all})${extra}`);
};

// Every case in one browser, then its memory while it plays.
async function benchBrowser(name, launch) {
  const browser = await launch(fs.mkdtempSync(path.join(scratch, 'profile-')));
  const floor = await floorPage(browser);
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(`${site.origin}/`, { waitUntil: 'load' });
  // The file is chosen once (and its overview drawn) before the timed runs.
  const hasOverview = (await overviewOf(page)) !== null;
  if (!hasOverview) await (await page.$('#input')).uploadFile(big);

  console.log(`${name}, load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')} at the start`);
  const runs = { floor: [], overview: [], hour: [], short: [] };
  let overviewArgs = '';
  for (let i = 0; i < RUNS; i++) {
    runs.floor.push(await floor());
    if (hasOverview) {
      const o = await overviewOf(page);
      overviewArgs = o.args;
      runs.overview.push(o);
    }
    runs.hour.push(await conversion(page, '0', '3600'));
    runs.short.push(await conversion(page, '1800', '1.1'));
  }
  const floorMs = median(runs.floor.map((r) => r.ms));
  console.log(`  wall time, median (each run), load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')} at the end:`);
  line(floorMs, 'read floor (16 MiB windows)', runs.floor,
    `, in the worker ${median(runs.floor.map((r) => r.inWorker)).toFixed(0)} ms`);
  if (hasOverview) line(floorMs, `overview (${overviewArgs})`, runs.overview);
  line(floorMs, 'whole hour (0 3600), click to pictures', runs.hour,
    `, main ${median(runs.hour.map((r) => r.main)).toFixed(0)} ms`);
  line(floorMs, '1.1 s (1800 1.1), click to pictures', runs.short,
    `, main ${median(runs.short.map((r) => r.main)).toFixed(0)} ms, ` +
    `before main ${median(runs.short.map((r) => r.setup)).toFixed(0)} ms`);
  const hour = (key) => median(runs.hour.map((r) => r[key]));
  if (runs.hour.every((r) => Number.isFinite(r.read))) {
    console.log(`  whole hour in the worker: main ${hour('main').toFixed(0)} ms = reading ${hour('read').toFixed(0)} ms ` +
      `(${hour('requests')} requests) + copying into the module ${hour('copy').toFixed(0)} ms + the program ` +
      `${(hour('main') - hour('read') - hour('copy')).toFixed(0)} ms (medians of each)`);
  }
  console.log(`  WebAssembly memory: ${mib(Math.max(...runs.hour.map((r) => r.bytes)))} (whole hour), ` +
    `${mib(Math.max(...runs.short.map((r) => r.bytes)))} (1.1 s)`);

  // Playing: the browser's memory with the hour chosen, then after playing
  // PLAY_SECONDS of it from its middle.
  if (PLAY_SECONDS > 0 && await page.$('#play')) {
    const pid = browser.process().pid;
    for (const [id, value] of [['start', '1800'], ['length', String(PLAY_SECONDS)]]) {
      await page.$eval(`#${id}`, (el) => { el.value = ''; });
      await page.type(`#${id}`, value);
    }
    await sleep(2000);
    const before = pssBytes(pid);
    await page.click('#play');
    await waitFor(page, () => !document.getElementById('player').paused, undefined, { what: 'playing' });
    const during = [];
    for (let t = 0; t < PLAY_SECONDS; t += 10) {
      await sleep(Math.min(10, PLAY_SECONDS - t) * 1000);
      during.push(pssBytes(pid));
    }
    const played = await waitFor(page, () => {
      const a = document.getElementById('player');
      return a.paused && a.played.length > 0 && [a.played.start(0), a.played.end(0)];
    }, undefined, { timeout: 30000, what: 'the band to end' });
    const after = pssBytes(pid);
    console.log(`  memory of the browser (sum of PSS): ${mib(before)} with the hour chosen, ` +
      `${mib(after)} after playing ${played.map((x) => x.toFixed(1)).join(' to ')} s ` +
      `(every 10 s: ${during.map((b) => (b / 1048576).toFixed(0)).join(' ')} MiB)`);
  }
  await browser.close();
}

const stopSound = startSoundServer();
const site = await servePage(webDir);
console.log(`korvane web benchmark, ${new Date().toISOString().slice(0, 16)} UTC, ${os.cpus().length} CPUs, ` +
  `load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}`);
console.log(`input: ${big}, ${fs.statSync(big).size} bytes; median of ${RUNS} runs each, the cases taking turns`);
try {
  for (const [name, launch] of browsers) await benchBrowser(name, launch);
} finally {
  await site.close();
  stopSound();
}
const nat = { hour: [], short: [] };
for (let i = 0; i < RUNS; i++) {
  nat.hour.push(nativeRun(['0', '3600']));
  nat.short.push(nativeRun(['1800', '1.1']));
}
fs.rmSync(scratch, { recursive: true, force: true });
console.log(`native: whole hour ${median(nat.hour.map((n) => n.ms)).toFixed(0)} ms, ` +
  `1.1 s ${median(nat.short.map((n) => n.ms)).toFixed(0)} ms, ` +
  `peak resident memory ${mib(Math.max(...nat.hour.map((n) => n.bytes)))}`);
