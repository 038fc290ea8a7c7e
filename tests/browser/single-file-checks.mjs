// The browser test's cases of korvane.html, the page in one file: opened
// straight from disk (file://) in chromium and in firefox-esr, it draws the
// example's overview and converts it exactly as the Linux build does (its
// pictures as PNG too), and asks for nothing but its own blob: and data:
// URLs.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { blobBytes, convertThroughPage, keepBlobs } from './harness.mjs';
import { savedPngsLikeBmps } from './png-checks.mjs';

export async function singleFileChecks(check, { webDir, runNative, differences, expect, scratch, example, browsers }) {
  const single = path.join(path.dirname(webDir), 'korvane.html');
  const url = pathToFileURL(single).href;
  for (const [name, launch] of browsers) {
    await check(`${name}: korvane.html from file://: the example converted exactly, no request but blob: and data:`,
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
          const own = (u) => u === url || u.startsWith('blob:') || u.startsWith('data:');
          return [
            ...differences(web, nat),
            ...expect(pngs.join() === 'leftWave.png,rightWave.png', `PNG links ${pngs}`),
            ...await savedPngsLikeBmps(page, nat.pictures),
            ...expect(web.strips === 2, `${web.strips} overview strips`),
            ...requests.filter((u) => !own(u)).map((u) => `request for ${u}`),
            ...problems,
          ];
        } finally {
          await browser.close();
        }
      });
  }
}
