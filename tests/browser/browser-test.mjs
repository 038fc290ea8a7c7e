// The web page in real browsers: Debian's chromium and firefox-esr,
// headless, each driven as a user would drive it (choose or drop a file,
// look at the overview, drag across it, type the arguments, press Convert,
// save the output and the pictures), against the Linux build run on the
// same file with the same arguments. Every byte of the console output, the
// exit status and every picture must be the same. Then korvane.html, the
// page in one file, opened from disk in both.
//
//   node browser-test.mjs WEB_DIR NATIVE_KORVANE [SCREENSHOT]
//
// WEB_DIR is the built page (build/wasm/web; korvane.html is beside it),
// NATIVE_KORVANE the Linux build (build/release/korvane); SCREENSHOT, where
// the page in chromium is saved as a picture with the example's overview, a
// band and its conversion (docs/web.png by default).
//
// Every case runs in both browsers, its title led by the browser's name. A
// case that one browser cannot run says why, and counts as skipped there.
// KORVANE_BROWSER_ONLY=TEXT runs only the cases whose title holds TEXT
// (the browser's name too), while working on the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeWave, runNative as nativeRun, writeSilence } from './fixtures.mjs';
import {
  convertThroughPage, keepBlobs, launchChromium, launchFirefox, overviewDone, savedDownload, servePage, waitFor,
} from './harness.mjs';
import { navigatorChecks } from './navigator-checks.mjs';
import { pageFixChecks } from './page-fix-checks.mjs';
import { pngChecks } from './png-checks.mjs';
import { playerChecks } from './player-checks.mjs';
import { singleFileChecks } from './single-file-checks.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.argv[2] ?? path.join(repo, 'build/wasm/web'));
const native = path.resolve(process.argv[3] ?? path.join(repo, 'build/release/korvane'));
const screenshot = path.resolve(process.argv[4] ?? path.join(repo, 'docs/web.png'));
const example = path.join(repo, 'examples/chirp.wav');
const RUN_TIMEOUT_MS = 120000;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-browser-'));
const shiftJis = new TextDecoder('shift_jis');
// The Linux build's run of a file with some arguments, made once for both
// browsers.
const nativeRuns = new Map();
function runNative(file, args) {
  const key = JSON.stringify([file, args]);
  if (!nativeRuns.has(key)) nativeRuns.set(key, nativeRun(native, scratch, file, args));
  return nativeRuns.get(key);
}

function input(name, bytes) {
  const dir = fs.mkdtempSync(path.join(scratch, 'in-'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

const chirp = fs.readFileSync(example);
// 10 s of 8-bit mono at 8 kHz.
const tenSeconds = makeWave({
  channels: 1, bits: 8, rate: 8000, frames: 80000, sample: (f) => 128 + Math.round(Math.sin(f / 30) * (20 + f / 800)),
});
const inputs = {
  chirp: example,
  japanese: input('録音テスト.wav', chirp),
  accented: input('café.wav', chirp),
  // 24-bit PCM, which korvane refuses after reporting the format.
  pcm24: input('pcm24.wav', makeWave({
    channels: 2, bits: 24, rate: 8000, frames: 400, sample: (f, c) => Math.round(Math.sin(f / (9 + c)) * 4000000),
  })),
  // 8-bit mono: one picture, monoWave.bmp.
  mono: input('mono8.wav', makeWave({
    channels: 1, bits: 8, rate: 8000, frames: 8000, sample: (f) => 128 + Math.round(Math.sin(f / 20) * (f / 70)),
  })),
  // 60 s of 16-bit stereo at 44.1 kHz, 10 MiB: read through several of the
  // worker's read windows.
  long: input('long.wav', makeWave({
    channels: 2, bits: 16, rate: 44100, frames: 60 * 44100,
    sample: (f, c) => Math.round(Math.sin(f / (40 + 30 * c + f / 20000)) * (3000 + (f % 97) * 200)),
  })),
  // A stereo file named as the mono picture: read whole, then the two
  // pictures of a stereo file are written beside it.
  namedAsPicture: input('monoWave.bmp', chirp),
  // Nearly 2 GB of silence that takes no room: a run long enough to stop.
  silence: path.join(fs.mkdtempSync(path.join(scratch, 'in-')), 'silence.wav'),
  // The same 10 s under a plain name and under names that look like the
  // report's duration line.
  ten: input('ten.wav', tenSeconds),
  namedAsDuration: [input('時間=3.wav', tenSeconds), input('時間=0.5.wav', tenSeconds)],
  // A "data" chunk of 2 GiB, which korvane cannot hold (no room taken).
  twoGib: path.join(fs.mkdtempSync(path.join(scratch, 'in-')), 'two-gib.wav'),
  // A folder, named as a WAVE file might be.
  folder: path.join(fs.mkdtempSync(path.join(scratch, 'in-')), 'recordings.wav'),
};
writeSilence(inputs.silence, 2000000000);
writeSilence(inputs.twoGib, 2147483648);
fs.mkdirSync(inputs.folder);

// --- The cases, in each browser --------------------------------------------

let passed = 0;
let failed = 0;
let skipped = 0;
// A case's body returns the differences it found (none: passed), or
// skip(WHY) when this browser cannot run it.
const skip = (why) => ({ skip: why });
async function check(title, body) {
  if (process.env.KORVANE_BROWSER_ONLY && !title.includes(process.env.KORVANE_BROWSER_ONLY)) return;
  let found;
  try {
    found = await body();
  } catch (e) {
    found = [`threw: ${e.stack ?? e}`];
  }
  if (found.skip) {
    skipped += 1;
    console.log(`skip ${title}\n     ${found.skip}`);
  } else if (found.length === 0) {
    passed += 1;
    console.log(`ok   ${title}`);
  } else {
    failed += 1;
    console.log(`FAIL ${title}\n     ${found.join('\n     ')}`);
  }
}

// Compares a page run with the native run; returns the differences.
function differences(web, nat) {
  const found = [];
  if (web.status !== nat.status) found.push(`status ${web.status}, native ${nat.status}`);
  if (web.bytes && !web.bytes.equals(nat.bytes)) found.push('saved output bytes differ from the native run\'s 2>&1');
  if (web.report !== shiftJis.decode(nat.bytes)) found.push('shown report differs from the native output decoded');
  if (web.errText !== shiftJis.decode(nat.stderr)) found.push('the lines marked as standard error differ from the native stderr');
  const names = Object.keys(nat.pictures);
  if (web.links.join() !== names.join()) found.push(`pictures [${web.links}], native [${names}]`);
  for (const name of names) {
    if (!web.pictures[name]) found.push(`${name} was not saved`);
    else if (!web.pictures[name].equals(nat.pictures[name])) found.push(`${name} differs from the native picture`);
  }
  return found;
}

const expect = (cond, text) => (cond ? [] : [text]);
const mentions = (web, utf8) => expect(web.report.includes(utf8), `the report lacks "${utf8}"`);

// The served page in one browser, every case: `name` leads each title.
async function pageChecks(name, launch) {
  const site = await servePage(webDir);
  const { origin, served } = site;
  const browser = await launch(fs.mkdtempSync(path.join(scratch, `profile-${name}-`)));
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  await keepBlobs(page);
  const requests = [];
  const problems = [];  // { text, url }: url, the address that failed, if any
  const probed = new Set();  // released pictures, loaded on purpose to see them fail
  // Files a case removes from the disk on purpose: a read of one through its
  // blob: URL (the media element's too, whenever it comes) may fail.
  const removedOnPurpose = new Set();
  page.on('request', (r) => requests.push(r.url()));
  page.on('requestfailed', (r) => {
    // The media element's reads of a file it no longer plays (another file
    // was chosen) end as aborted: that is no failure.
    let type = '';
    try {
      type = r.resourceType();
    } catch { /* not told over WebDriver BiDi */ }
    const replaced = type === 'media' && r.failure()?.errorText === 'net::ERR_ABORTED';
    if (!probed.has(r.url()) && !replaced) {
      problems.push({ text: `request failed: ${r.url()} (${r.failure()?.errorText})`, url: r.url() });
    }
  });
  page.on('pageerror', (e) => problems.push({ text: `page error: ${e.message}` }));
  page.on('console', (m) => {
    const at = m.location()?.url ?? '';
    if (m.type() === 'error' && !probed.has(at)) problems.push({ text: `console: ${m.text()} (${at})`, url: at });
  });
  const titled = (title, body) => check(`${name}: ${title}`, body);
  await page.goto(`${origin}/`, { waitUntil: 'load' });

  // What the page shows of the last conversion.
  const shownResult = () => page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    report: document.getElementById('report').textContent,
    errText: [...document.querySelectorAll('#report .err')].map((e) => e.textContent).join(''),
    explained: document.getElementById('explain').textContent,
    links: [...document.querySelectorAll('#pictures a[download$=".bmp"]')].map((a) => a.getAttribute('download')),
    // Each picture as shown: a canvas drawn from its bytes, or an img of
    // its file where it is too large for a canvas.
    images: [...document.querySelectorAll('#pictures img, #pictures canvas')]
      .map((i) => (i.localName === 'img' ? { w: i.naturalWidth, h: i.naturalHeight } : { w: i.width, h: i.height })),
  }));

  // One conversion through the page (file null: the one chosen stays, or
  // `afterChoosing` chooses), and what it showed and let the user save:
  // the output and each picture, as the links give them.
  async function convert(file, fields, afterChoosing) {
    await convertThroughPage(page, file, fields, { timeout: RUN_TIMEOUT_MS, afterChoosing });
    const shown = await shownResult();
    shown.bytes = (await savedDownload(page, () => page.click('#save-report'))).bytes;
    shown.pictures = {};
    for (const link of await page.$$('#pictures a[download$=".bmp"]')) {
      const saved = await savedDownload(page, () => link.click());
      shown.pictures[saved.name] = saved.bytes;
    }
    return shown;
  }

  // The page against the native build on one file with one set of fields.
  function sameAsNative(file, fields, extra = () => []) {
    return async () => {
      const args = ['start', 'length', 'width', 'height'].filter((k) => k in fields).map((k) => fields[k]);
      const web = await convert(file, fields);
      const nat = runNative(file, args);
      return [...differences(web, nat), ...extra(web, nat)];
    };
  }
  const shared = {
    browserName: name, page, inputs, runNative, convert, differences, sameAsNative, expect, skip, scratch, shownResult,
  };

  await titled('the example, chirp.wav 0.5 1.1, as the Linux build gives it', sameAsNative(inputs.chirp,
    { start: '0.5', length: '1.1' }, (web) => [
      ...expect(web.status === '0', `status ${web.status}`),
      ...expect(web.links.join() === 'leftWave.bmp,rightWave.bmp', `pictures ${web.links}`),
      ...expect(web.images.every((i) => i.w === 800 && i.h === 200), `shown sizes ${JSON.stringify(web.images)}`),
    ]));
  if (name === 'chromium') {
    fs.mkdirSync(path.dirname(screenshot), { recursive: true });
    await page.screenshot({ path: screenshot, fullPage: true });
  }

  await titled('names in CP932 as the Linux build shows them: 録音テスト.wav, and café.wav with a letter CP932 lacks',
    async () => [
      ...await sameAsNative(inputs.japanese, { start: '0.5', length: '1.1' },
        (web) => mentions(web, '[録音テスト.wav] を変換しました.'))(),
      ...await sameAsNative(inputs.accented, { start: '0.5', length: '1.1' },
        (web) => mentions(web, '[caf?.wav] を変換しました.'))(),
    ]);
  await titled('24-bit PCM is refused with its texts, no picture, and the conversion lines explained',
    sameAsNative(inputs.pcm24, { start: '0', length: '1' }, (web) => [
      ...expect(web.status === '-1', `status ${web.status}`),
      ...expect(web.links.length === 0 && web.images.length === 0, 'a picture is shown'),
      ...mentions(web, 'このwavファイルの bits/secは 24 です．'),
      ...expect(web.explained.includes('sox pcm24.wav -b 16 pcm24-16bit.wav') &&
        web.explained.includes('ffmpeg -i pcm24.wav -c:a pcm_s16le pcm24-16bit.wav'),
      `the explanation lacks the conversion lines: ${web.explained}`),
    ]));
  await titled('a range past the end is cut, with the notices', sameAsNative(inputs.chirp,
    { start: '1.5', length: '2' }, (web) => mentions(web, ' 長さをファイルの最後に調整しました.')));
  await titled('pictures 0 pixels wide: offered for saving, with nothing to show', sameAsNative(inputs.chirp,
    { start: '0', length: '1', width: '0', height: '200' },
    (web) => expect(web.links.length === 2 && web.images.length === 0, `shown ${JSON.stringify(web.images)}`)));
  await titled('pictures 20000 pixels wide', sameAsNative(inputs.chirp,
    { start: '0', length: '2', width: '20000', height: '200' },
    (web) => expect(web.images.every((i) => i.w === 20000), `shown sizes ${JSON.stringify(web.images)}`)));
  await titled('arguments as the C library reads them: "1.5s" and "400x"', sameAsNative(inputs.chirp,
    { start: '1.5s', length: ' .2', width: '400x', height: '100' }));
  await titled('a 10 MiB file drawn whole, and from its middle', async () => [
    ...await sameAsNative(inputs.long, { start: '0', length: '60' })(),
    ...await sameAsNative(inputs.long, { start: '23.7', length: '13.3', width: '1234', height: '321' })(),
  ]);
  await titled('an input named monoWave.bmp is read before the pictures are written',
    sameAsNative(inputs.namedAsPicture, { start: '0', length: '2' }));
  await titled('a mono conversion after a stereo one shows only its own picture', async () => {
    await convert(inputs.chirp, { start: '0', length: '1' });
    const stale = await page.$$eval('#pictures a[download$=".bmp"]', (as) => as.map((a) => a.href));
    stale.forEach((url) => probed.add(url));
    const found = await sameAsNative(inputs.mono, { start: '0', length: '1' }, (web) =>
      expect(web.links.join() === 'monoWave.bmp', `pictures ${web.links}`))();
    // The first run's pictures are released, not just hidden: chromium no
    // longer loads them (firefox keeps a picture it has shown in its image
    // cache by its URL, so there only the release itself is seen).
    const kept = await page.evaluate((urls) => urls.filter((u) => !window.releasedUrls.has(u)), stale);
    const stillLoads = name !== 'chromium' ? [] : await page.evaluate(async (urls) => {
      const alive = [];
      for (const url of urls) {
        const ok = await new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve(true);
          img.onerror = () => resolve(false);
          img.src = url;
        });
        if (ok) alive.push(url);
      }
      return alive;
    }, stale);
    return [
      ...found,
      ...expect(kept.length === 0, `the first run's pictures are not released: ${kept}`),
      ...expect(stillLoads.length === 0, `the first run's pictures still load: ${stillLoads}`),
    ];
  });
  await titled('a file dropped on the page is converted as a chosen one', async () => {
    const dropIt = () => page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(bytes)], 'dropped.wav', { type: 'audio/wav' }));
      for (const type of ['dragenter', 'dragover', 'drop']) {
        document.getElementById('report').dispatchEvent(
          new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }
    }, [...chirp]);
    const fields = { start: '0.5', length: '1.1' };
    const web = await convert(null, fields, dropIt);
    return differences(web, runNative(input('dropped.wav', chirp), ['0.5', '1.1']));
  });
  await titled('a file removed after it was chosen: the program reports the failed read', async () => {
    const file = input('vanishing.wav', chirp);
    removedOnPurpose.add('vanishing.wav');
    const web = await convert(file, { start: '0', length: '1' }, () => fs.rmSync(file));
    return [
      ...expect(web.status === '-1', `status ${web.status}`),
      ...expect(web.links.length === 0, `pictures ${web.links}`),
      ...mentions(web, 'ファイル名[vanishing.wav]'),
    ];
  });

  await navigatorChecks(titled, shared);
  await pageFixChecks(titled, shared);
  await pngChecks(titled, shared);
  await playerChecks(titled, { ...shared, browser, input });

  await titled('korvane.wasm that failed to load is reported, and loaded again by the next run', async () => {
    const fresh = await browser.newPage();
    try {
      // Both the load as the page opens and the one the overview's run tries.
      site.failNext('/korvane.wasm', 2);
      await fresh.goto(`${origin}/`, { waitUntil: 'load' });
      await fresh.$eval('#input', (el) => { el.value = ''; });
      await (await fresh.$('#input')).uploadFile(inputs.chirp);
      await waitFor(fresh, () => document.getElementById('overview-message').textContent.includes('korvane.wasm'),
        undefined, { timeout: RUN_TIMEOUT_MS, what: 'the failed load to be reported' });
      // korvane has not read the file: Play says so, it does not call it refused.
      const unread = await fresh.$eval('#play-reason', (el) => el.textContent);
      await convertThroughPage(fresh, null, { start: '0.5', length: '1.1' }, { timeout: RUN_TIMEOUT_MS });
      const shown = await fresh.evaluate(() => ({
        status: document.getElementById('status').textContent,
        report: document.getElementById('report').textContent,
      }));
      const nat = runNative(inputs.chirp, ['0.5', '1.1']);
      return [
        ...expect(shown.status === '0' && shown.report === shiftJis.decode(nat.bytes),
          `after the failed load: status ${shown.status}, report ${shown.report.slice(0, 80)}`),
        ...expect(unread.includes('has not finished reading'), `Play's reason after the failed load: ${unread}`),
      ];
    } finally {
      await fresh.close();
    }
  });

  // The problems but those of reading a file removed on purpose.
  const unexpected = async (list) => {
    const named = await page.evaluate((urls) => urls.map((u) => window.keptBlobs.get(u)?.name ?? null),
      list.map((p) => p.url ?? ''));
    return list.filter((p, i) => !removedOnPurpose.has(named[i])).map((p) => p.text);
  };
  await titled('every request stayed in the page\'s own folder, and nothing failed', async () => {
    const allowed = (u) => u.startsWith(`${origin}/`) || u.startsWith(`blob:${origin}/`);
    const files = new Set(fs.readdirSync(webDir).map((f) => `/${f}`));
    return [
      ...requests.filter((u) => !allowed(u)).map((u) => `request for ${u}`),
      ...served.filter((p) => p !== '/' && !files.has(p)).map((p) => `request for ${p}, not in the folder`),
      ...expect(served.includes('/korvane.wasm') && served.includes('/worker.js'), `served only ${served}`),
      ...await unexpected(problems),
    ];
  });

  await titled('once loaded, the page converts with its server gone, also after a stop', async () => {
    await site.close();
    await page.$eval('#input', (el) => { el.value = ''; });
    await (await page.$('#input')).uploadFile(inputs.silence);
    await waitFor(page, () => !document.getElementById('cancel').disabled, undefined,
      { interval: 10, what: 'the stop button' });
    await page.click('#cancel');
    await overviewDone(page);
    return sameAsNative(inputs.chirp, { start: '0.25', length: '1' })();
  });
  await browser.close();
}

const browsers = [['chromium', launchChromium], ['firefox-esr', launchFirefox]];
for (const [name, launch] of browsers) await pageChecks(name, launch);
await singleFileChecks(check, { runNative, differences, expect, scratch, webDir, native, example, browsers });

fs.rmSync(scratch, { recursive: true, force: true });
console.log(`browser: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed === 0 ? 0 : 1);
