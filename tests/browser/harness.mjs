// What the browser test and the web benchmark share: the page's own small
// server, Debian's chromium and firefox-esr started so that they ask
// nothing of the network, and one conversion through the page as a user
// makes it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the files of `webDir` on 127.0.0.1, as any static server would.
// `served` lists every path asked for, in order; `failNext(PATH, N)` makes
// the next N requests for PATH fail (a server error), as a broken network
// would.
export async function servePage(webDir) {
  const served = [];
  const failing = new Map();
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    served.push(urlPath);
    if (failing.get(urlPath) > 0) {
      failing.set(urlPath, failing.get(urlPath) - 1);
      res.writeHead(503).end();
      return;
    }
    const file = path.join(webDir, urlPath === '/' ? 'index.html' : urlPath);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': MIME[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    served,
    failNext: (urlPath, count) => failing.set(urlPath, count),
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Headless chromium with a fresh profile in `profileDir`, none of its own
// services switched on, and no sandbox (CI runs as root).
export function launchChromium(profileDir) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profileDir,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions',
    ],
  });
}

// Headless firefox-esr, driven over WebDriver BiDi, with a fresh profile.
export function launchFirefox(profileDir) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profileDir,
  });
}

// Makes `page` keep every blob its scripts turn into a URL, so that a test
// can read the bytes behind a picture's URL where the page's own
// Content-Security-Policy lets no script fetch it (`blobBytes(page, url)`
// gives them), and catch every download the page starts, in any browser:
// a click on a link with `download` and a blob: address, in the page or
// made by a script and never shown, is noted in `keptDownloads` as
// { name, href } and goes no further, so no browser saves anything.
// `savedDownload(page, click)` gives the name and bytes of the next one.
// The URLs the page releases are noted in `releasedUrls`.
export async function keepBlobs(page) {
  await page.evaluateOnNewDocument(() => {
    const made = new Map();
    const released = new Set();
    const create = URL.createObjectURL;
    const revoke = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      made.set(url, blob);
      return url;
    };
    URL.revokeObjectURL = (url) => {
      released.add(url);
      revoke(url);
    };
    const downloads = [];
    const caught = (a) => {
      if (!a.hasAttribute('download') || !a.href.startsWith('blob:')) return false;
      downloads.push({ name: a.download, href: a.href });
      return true;
    };
    document.addEventListener('click', (event) => {
      const a = event.target instanceof Element ? event.target.closest('a[download]') : null;
      if (a && caught(a)) event.preventDefault();
    }, true);
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.isConnected && caught(this)) return undefined;
      return click.call(this);
    };
    Object.defineProperty(window, 'keptBlobs', { value: made });
    Object.defineProperty(window, 'releasedUrls', { value: released });
    Object.defineProperty(window, 'keptDownloads', { value: downloads });
  });
}
export async function blobBytes(page, url) {
  const base64 = await page.evaluate(async (u) => {
    const blob = window.keptBlobs.get(u);
    if (!blob) return null;
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, url);
  return base64 === null ? null : Buffer.from(base64, 'base64');
}
export async function savedDownload(page, click, timeout = 30000) {
  const before = await page.evaluate(() => window.keptDownloads.length);
  await click();
  const saved = await waitFor(page, (n) => window.keptDownloads[n] ?? null, before,
    { timeout, what: 'a download' });
  return { name: saved.name, bytes: await blobBytes(page, saved.href) };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `fn(arg)`, run in the page, gives a value that is not falsy,
// and returns it: a plain loop of evaluations, which every browser runs
// alike (puppeteer's waitForFunction stops at once with "Waiting failed"
// in some Firefox ESRs).
export async function waitFor(page, fn, arg, { timeout = 120000, interval = 20, what = 'the page' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${timeout} ms for ${what}`);
    await sleep(interval);
  }
}

// One conversion: chooses `file` (null: leaves the choice to
// `afterChoosing`), types the fields (an absent one is left empty), presses
// Convert and waits until the run has ended and its pictures are decoded;
// returns the milliseconds from the click to the pictures shown.
// `afterChoosing` runs once the file is chosen; the fields are typed once
// the page has drawn the file's overview (or shown why it cannot), as a
// person would see it before typing.
export async function convertThroughPage(page, file, { start = '', length = '', width = '', height = '' },
  { timeout = 120000, afterChoosing = () => {} } = {}) {
  if (file !== null) await (await page.$('#input')).uploadFile(file);
  await afterChoosing();
  await overviewDone(page, timeout);
  for (const [id, value] of Object.entries({ start, length, width, height })) {
    await page.$eval(`#${id}`, (el) => { el.value = ''; });
    if (value !== '') await page.type(`#${id}`, value);
  }
  const runsBefore = await page.$eval('#status', (el) => Number(el.dataset.run ?? 0));
  // Timed in the page, from the click's event to the pictures ready to be
  // seen, so that the driver's own round trips do not count: a canvas is
  // drawn before the run's number changes; an img (a picture too large for
  // a canvas) is waited for until decoded.
  await page.evaluate((n) => {
    window.korvaneClickToPictures = new Promise((resolve) => {
      let clicked = 0;
      document.getElementById('convert').addEventListener('click', () => { clicked = performance.now(); },
        { once: true });
      const status = document.getElementById('status');
      const observer = new MutationObserver(async () => {
        if (Number(status.dataset.run ?? 0) <= n) return;
        observer.disconnect();
        await Promise.all([...document.querySelectorAll('#pictures img')].map((i) => i.decode().catch(() => {})));
        resolve(performance.now() - clicked);
      });
      observer.observe(status, { attributes: true });
    });
  }, runsBefore);
  await page.click('#convert');
  // One evaluation that waits in the page, not a loop of them: polling the
  // page every 20 ms while its worker read the hour file made firefox's
  // reads a fifth slower, and the driver's work would count in the time.
  return page.evaluate((ms) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`waited ${ms} ms for the run to end`)), ms);
    window.korvaneClickToPictures.then((value) => {
      clearTimeout(timer);
      resolve(value);
    });
  }), timeout);
}

// Waits until the page is no longer drawing an overview.
export function overviewDone(page, timeout = 120000) {
  return waitFor(page, () => document.getElementById('overview')?.getAttribute('aria-busy') !== 'true', undefined,
    { timeout, interval: 10, what: 'the overview' });
}
