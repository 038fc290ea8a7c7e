// The browser test's cases of the pictures' pixels: each picture the page
// draws in a canvas shows exactly the pixels of the Linux build's BMP, and
// one too wide for a canvas is shown as an img of its file; each PNG link's
// file, decoded here (its chunks' CRCs checked, the zlib stream inflated
// with its Adler-32, the rows unfiltered), holds exactly those pixels too,
// for pictures of every size the page offers a PNG for; and a picture 0
// pixels wide or high gets no PNG link but the reason.
import crypto from 'node:crypto';
import zlib from 'node:zlib';

import { convertThroughPage, savedDownload } from './harness.mjs';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A PNG file's pixels as R, G, B bytes, top row first; throws on anything
// this page's PNGs must not hold.
export function pngPixels(bytes) {
  if (!bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) {
    throw new Error('no PNG signature');
  }
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > bytes.length) throw new Error(`${type} runs past the end`);
    if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) {
      throw new Error(`${type}'s CRC is wrong`);
    }
    chunks.push({ type, data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  const types = chunks.map((c) => c.type).join(' ');
  if (!/^IHDR (IDAT )+IEND$/.test(types)) throw new Error(`chunks ${types}`);
  const ihdr = chunks[0].data;
  const width = ihdr.readUInt32BE(0);
  const height = ihdr.readUInt32BE(4);
  if (ihdr.length !== 13 || !ihdr.subarray(8).equals(Buffer.from([8, 2, 0, 0, 0]))) {
    throw new Error(`IHDR ${[...ihdr]}: not 8-bit RGB, deflate, no interlace`);
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const line = width * 3;
  if (raw.length !== height * (line + 1)) throw new Error(`${raw.length} bytes of scanlines for ${width} x ${height}`);
  const rgb = Buffer.alloc(height * line);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (line + 1)];
    const row = raw.subarray(y * (line + 1) + 1, (y + 1) * (line + 1));
    const at = y * line;
    for (let i = 0; i < line; i++) {
      const left = i >= 3 ? rgb[at + i - 3] : 0;
      const up = y > 0 ? rgb[at + i - line] : 0;
      const upLeft = y > 0 && i >= 3 ? rgb[at + i - line - 3] : 0;
      const p = left + up - upLeft;
      const paeth = [left, up, upLeft].reduce((best, v) => (Math.abs(p - v) < Math.abs(p - best) ? v : best));
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      if (predicted === undefined) throw new Error(`row ${y} has filter ${filter}`);
      rgb[at + i] = (row[i] + predicted) & 0xff;
    }
  }
  return { width, height, rgb };
}

// A 24-bit BMP file's pixels in the same order.
function bmpPixels(bytes) {
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const rawHeight = bytes.readInt32LE(22);
  const height = Math.abs(rawHeight);
  const stride = Math.ceil((width * 3) / 4) * 4;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const from = offset + (rawHeight > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; x++) {
      rgb[(y * width + x) * 3] = bytes[from + x * 3 + 2];
      rgb[(y * width + x) * 3 + 1] = bytes[from + x * 3 + 1];
      rgb[(y * width + x) * 3 + 2] = bytes[from + x * 3];
    }
  }
  return { width, height, rgb };
}

function samePixels(name, png, bmp) {
  if (png.width !== bmp.width || png.height !== bmp.height) {
    return [`${name} is ${png.width} x ${png.height}, the BMP ${bmp.width} x ${bmp.height}`];
  }
  if (png.rgb.equals(bmp.rgb)) return [];
  let i = 0;
  while (png.rgb[i] === bmp.rgb[i]) i += 1;
  const pixel = Math.floor(i / 3);
  return [`${name}'s pixel (${pixel % png.width}, ${Math.floor(pixel / png.width)}) differs from the BMP's`];
}

// The pictures as the page shows them, in order: { name, kind } with, for
// an img, its decoded size, and for a canvas its size, whether every pixel
// is opaque, and the SHA-256 of its R, G, B bytes, top row first.
function shownPictures(page) {
  return page.evaluate(async () => {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
    const shown = [];
    for (const figure of document.querySelectorAll('#pictures figure')) {
      const name = figure.querySelector('a[download$=".bmp"]').getAttribute('download');
      const picture = figure.querySelector('.picture > img, .picture > canvas');
      if (!picture) {
        shown.push({ name, kind: 'nothing' });
      } else if (picture.localName === 'img') {
        shown.push({ name, kind: 'img', width: picture.naturalWidth, height: picture.naturalHeight });
      } else {
        const { data } = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height);
        const rgb = new Uint8Array((data.length / 4) * 3);
        let opaque = true;
        for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
          rgb.set(data.subarray(i, i + 3), j);
          opaque &&= data[i + 3] === 255;
        }
        const sha256 = hex(await crypto.subtle.digest('SHA-256', rgb));
        shown.push({ name, kind: 'canvas', width: picture.width, height: picture.height, opaque, sha256 });
      }
    }
    return shown;
  });
}

// The pictures shown against the BMPs of their names in `bmps`: a picture
// of up to 8000 x 2000 is drawn in a canvas, with the BMP's pixels; one
// wider than any canvas is an img of the BMP's size; in between, either.
// Returns the differences.
function shownLikeBmps(shown, bmps) {
  const found = [];
  for (const s of shown) {
    const bmp = bmpPixels(bmps[s.name]);
    const kinds = bmp.width <= 8000 && bmp.height <= 2000 ? ['canvas'] : bmp.width > 32767 ? ['img'] : ['canvas', 'img'];
    const size = `${s.name} (${bmp.width} x ${bmp.height})`;
    if (!kinds.includes(s.kind)) {
      found.push(`${size} is shown as ${s.kind}`);
    } else if (s.width !== bmp.width || s.height !== bmp.height) {
      found.push(`${size} is shown ${s.width} x ${s.height}`);
    } else if (s.kind === 'canvas') {
      if (!s.opaque) found.push(`${size} is shown with pixels not opaque`);
      if (s.sha256 !== crypto.createHash('sha256').update(bmp.rgb).digest('hex')) {
        found.push(`${size} is shown with pixels other than the BMP's`);
      }
    }
  }
  return found;
}

// Saves each PNG the page's pictures offer, by clicking its link, and
// compares its pixels with those of the BMP of its name in `bmps`; returns
// the differences.
export async function savedPngsLikeBmps(page, bmps) {
  const found = [];
  for (const link of await page.$$('#pictures a[download$=".png"]')) {
    const saved = await savedDownload(page, () => link.click());
    try {
      found.push(...samePixels(saved.name, pngPixels(saved.bytes), bmpPixels(bmps[saved.name.replace(/\.png$/, '.bmp')])));
    } catch (e) {
      found.push(`${saved.name}: ${e.message}`);
    }
  }
  return found;
}

export async function pngChecks(check, { browserName, page, inputs, runNative, expect }) {
  const pngLinks = () => page.$$eval('#pictures a[download$=".png"]',
    (as) => as.map((a) => ({ name: a.getAttribute('download'), href: a.href })));
  // Converts through the page and saves every PNG it offers (`stored`:
  // as a browser without CompressionStream makes them); each against the
  // Linux build's BMP. Returns the differences and the PNGs' URLs.
  async function pngsAsBmps(file, fields, stored) {
    await convertThroughPage(page, file, fields, { timeout: 120000 });
    const nat = runNative(file, ['start', 'length', 'width', 'height'].filter((k) => k in fields).map((k) => fields[k]));
    const names = Object.keys(nat.pictures).map((n) => n.replace(/\.bmp$/, '.png'));
    const offered = await pngLinks();
    const shown = await shownPictures(page);
    const found = [
      ...expect(shown.map((s) => s.name).join() === Object.keys(nat.pictures).join(),
        `pictures shown ${shown.map((s) => s.name)}`),
      ...shownLikeBmps(shown, nat.pictures),
      ...expect(offered.map((l) => l.name).join() === names.join(), `PNG links ${offered.map((l) => l.name)}, ${names}`),
      // Made when asked for, not with the conversion.
      ...expect(offered.every((l) => !l.href.startsWith('blob:')), 'a PNG was made before its link was clicked'),
    ];
    if (stored) {
      await page.evaluate(() => {
        window.compressionStream = window.CompressionStream;
        delete window.CompressionStream;
      });
    }
    try {
      found.push(...await savedPngsLikeBmps(page, nat.pictures));
    } finally {
      if (stored) await page.evaluate(() => { window.CompressionStream = window.compressionStream; });
    }
    return { found, urls: (await pngLinks()).map((l) => l.href) };
  }

  await check('each picture, shown and as PNG (deflated or stored), has its BMP\'s pixels, also wider than a canvas', async () => {
    const found = [];
    let earlier = [];
    for (const [file, fields, stored] of [
      [inputs.chirp, { start: '0.5', length: '1.1' }, false],
      [inputs.mono, { start: '0', length: '1' }, true],
      [inputs.chirp, { start: '0', length: '2', width: '40000', height: '200' }, false],
      [inputs.chirp, { start: '0.3', length: '0.2', width: '333', height: '77' }, true],
    ]) {
      const { found: differ, urls } = await pngsAsBmps(file, fields, stored);
      found.push(...differ.map((d) => `${JSON.stringify(fields)}: ${d}`));
      // The PNGs of the conversion before are released with its BMPs.
      const kept = await page.evaluate((made) => made.filter((u) => !window.releasedUrls.has(u)), earlier);
      found.push(...expect(kept.length === 0, `earlier PNGs not released: ${kept}`));
      earlier = urls;
    }
    return found;
  });

  await check('a picture 0 pixels wide or high has no PNG link, and says why', async () => {
    const found = [];
    for (const [width, height] of [['0', '200'], ['800', '0']]) {
      await convertThroughPage(page, inputs.chirp, { start: '0', length: '1', width, height }, { timeout: 120000 });
      const shown = await page.evaluate(() => ({
        links: document.querySelectorAll('#pictures a[download$=".png"]').length,
        bmps: document.querySelectorAll('#pictures a[download$=".bmp"]').length,
        why: [...document.querySelectorAll('#pictures figcaption')].map((c) => c.textContent),
      }));
      found.push(...expect(shown.links === 0 && shown.bmps === 2, `${width} x ${height}: ${shown.links} PNG links`));
      found.push(...expect(shown.why.length === 2 && shown.why.every((t) => t.includes('PNG にできません') &&
        t.includes('cannot be 0 pixels wide or high')), `${width} x ${height}: captions ${JSON.stringify(shown.why)}`));
    }
    return found;
  });

  // The time to make the PNG of an 8000 x 2000 picture, logged for the
  // notes; its pixels are checked as any other's.
  await check('an 8000 x 2000 picture as PNG (the time it takes is logged)', async () => {
    const { found } = await pngsAsBmps(inputs.chirp, { start: '0', length: '2', width: '8000', height: '2000' }, false);
    const timed = await page.evaluate(async () => {
      const bmp = window.keptBlobs.get(document.querySelector('#pictures a[download$=".bmp"]').href);
      const times = {};
      for (const way of ['deflate', 'stored']) {
        const saved = window.CompressionStream;
        if (way === 'stored') delete window.CompressionStream;
        const begun = performance.now();
        const png = await KorvanePng.encode(bmp);
        times[way] = `${Math.round(performance.now() - begun)} ms, ${png.size} bytes`;
        window.CompressionStream = saved;
      }
      return times;
    });
    console.log(`     ${browserName}: PNG of 8000 x 2000: deflated ${timed.deflate}; stored ${timed.stored}`);
    return found;
  });
}
