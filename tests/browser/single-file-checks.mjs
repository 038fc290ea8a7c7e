// The browser test's cases of korvane.html, the page in one file: opened
// straight from disk (file://) in chromium and in firefox-esr, it draws the
// example's overview and converts it exactly as the Linux build does (its
// pictures as PNG too), and asks for nothing but its own blob: and data:
// URLs.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { blobBytes, convertThroughPage, keepBlobs, waitFor } from './harness.mjs';
import { savedPngsLikeBmps } from './png-checks.mjs';

// A Content-Security-Policy as { directive: [sources] }.
const directives = (html) => Object.fromEntries(
  html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)[1].split(';')
    .map((d) => d.trim().split(/\s+/)).map(([name, ...sources]) => [name, sources]));

export async function singleFileChecks(check, { webDir, runNative, differences, expect, scratch, example, browsers }) {
  const single = path.join(path.dirname(webDir), 'korvane.html');
  const url = pathToFileURL(single).href;
  for (const [name, launch] of browsers) {
    await check(`${name}: korvane.html from file://: the example converted exactly and played, no request but blob: and data:`,
      async () => {
        const browser = await launch(fs.mkdtempSync(path.join(scratch, `profile-${name}-`)));
        try {
          const page = await browser.newPage();
          await keepBlobs(page);
          const requests = [];
          const problems = [];
          page.on('request', (r) => requests.push(r.url()));
          page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
          page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
          await page.goto(url, { waitUntil: 'load' });
          await convertThroughPage(page, example, { start: '0.5', length: '1.1' });
          const web = await page.evaluate(async () => ({
            status: document.getElementById('status').textContent,
            report: document.getElementById('report').textContent,
            errText: [...document.querySelectorAll('#report .err')].map((e) => e.textContent).join(''),
            links: [...document.querySelectorAll('#pictures a[download$=".bmp"]')].map((a) => a.getAttribute('download')),
            hrefs: [...document.querySelectorAll('#pictures a[download$=".bmp"]')].map((a) => a.href),
            // What "Save the output" saves.
            saved: [...new Uint8Array(await KorvaneResults.savedBytes().arrayBuffer())],
            strips: document.querySelectorAll('#overview img').length,
          }));
          web.bytes = Buffer.from(web.saved);
          web.pictures = {};
          for (const [i, link] of web.links.entries()) web.pictures[link] = await blobBytes(page, web.hrefs[i]);
          const nat = runNative(example, ['0.5', '1.1']);
          const pngs = await page.$$eval('#pictures a[download$=".png"]', (as) => as.map((a) => a.download));
          // Its band played from the file's blob: URL, which the policy lets
          // the media element load.
          await page.$eval('#length', (el) => { el.value = ''; });
          await page.type('#length', '0.3');
          await page.click('#play');
          const played = await waitFor(page, () => {
            const a = document.getElementById('player');
            return a.paused && a.played.length > 0 && [a.played.start(0), a.played.end(0)];
          }, undefined, { timeout: 10000, what: 'the band to play' });
          const own = (u) => u === url || u.startsWith('blob:') || u.startsWith('data:');
          return [
            ...differences(web, nat),
            ...expect(pngs.join() === 'leftWave.png,rightWave.png', `PNG links ${pngs}`),
            ...await savedPngsLikeBmps(page, nat.pictures),
            ...expect(web.strips === 2, `${web.strips} overview strips`),
            ...expect(Math.abs(played[0] - 0.5) < 0.02 && Math.abs(played[1] - 0.8) <= 0.1, `played ${played}`),
            ...requests.filter((u) => !own(u)).map((u) => `request for ${u}`),
            ...problems,
          ];
        } finally {
          await browser.close();
        }
      });
  }

  await check('the Content-Security-Policy of both pages lets media come from blob: and nothing wider', async () => {
    const served = directives(fs.readFileSync(path.join(webDir, 'index.html'), 'utf8'));
    const one = directives(fs.readFileSync(single, 'utf8'));
    const hashesOnly = (sources, extra) => sources.every((x) => /^'sha256-[A-Za-z0-9+/]+=*'$/.test(x) || extra.includes(x));
    const same = (got, want) => JSON.stringify(got) === JSON.stringify(want);
    return [
      ...expect(same(served, {
        'default-src': ["'none'"], 'script-src': ["'self'", "'wasm-unsafe-eval'"], 'worker-src': ['blob:'],
        'connect-src': ["'self'"], 'img-src': ["'self'", 'blob:'], 'media-src': ['blob:'], 'style-src': ["'self'"],
        'base-uri': ["'none'"], 'form-action': ["'none'"],
      }), `index.html's policy: ${JSON.stringify(served)}`),
      ...expect(same(Object.keys(one), ['default-src', 'script-src', 'worker-src', 'style-src', 'img-src', 'media-src',
        'base-uri', 'form-action']) && same(one['default-src'], ["'none'"]) && same(one['worker-src'], ['blob:']) &&
        same(one['img-src'], ['blob:', 'data:']) && same(one['media-src'], ['blob:']) &&
        hashesOnly(one['script-src'], ["'wasm-unsafe-eval'"]) && hashesOnly(one['style-src'], []) &&
        same(one['base-uri'], ["'none'"]) && same(one['form-action'], ["'none'"]),
      `korvane.html's policy: ${JSON.stringify(one)}`),
    ];
  });

  await check('korvane.html is not made when index.html loads a script the single file would not inline', async () => {
    const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');
    const make = (indexHtml) => {
      const dir = fs.mkdtempSync(path.join(scratch, 'page-'));
      fs.cpSync(web, dir, { recursive: true });
      fs.writeFileSync(path.join(dir, 'index.html'), indexHtml);
      const out = path.join(dir, 'korvane.html');
      const r = spawnSync(process.execPath, [path.join(web, 'single-file.mjs'), dir,
        path.join(webDir, 'korvane.js'), path.join(webDir, 'korvane.wasm'), out], { encoding: 'utf8' });
      return { status: r.status, stderr: r.stderr, made: fs.existsSync(out) };
    };
    const index = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
    const plain = make(index);
    const deferred = make(index.replace('<script src="page.js">', '<script defer src="page.js">'));
    return [
      ...expect(plain.status === 0 && plain.made, `index.html as it is: ${JSON.stringify(plain)}`),
      ...expect(deferred.status === 1 && !deferred.made && deferred.stderr.includes('page.js'),
        `a script tag with defer: ${JSON.stringify(deferred)}`),
    ];
  });
}
