// Each picture as PNG too: the pixels of korvane's 24-bit BMP written as an
// 8-bit RGB PNG by an encoder of our own, since a canvas stops near 32,767
// pixels a side and korvane draws pictures far wider. The PNG is made when
// its link is first clicked, so a conversion takes no longer for it.
'use strict';

const KorvanePng = (() => {
  const CRC_TABLE = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  // CRC-32 of several pieces in turn: start with crc32(first), then pass
  // the result on with the next piece.
  function crc32(bytes, crc = 0) {
    let c = ~crc;
    for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }
  const be32 = (value) => new Uint8Array([value >>> 24, value >>> 16, value >>> 8, value].map((b) => b & 0xff));
  const ascii = (text) => Uint8Array.from(text, (ch) => ch.charCodeAt(0));

  // A chunk as Blob parts: length, type, data (in pieces), CRC of type and data.
  function chunk(type, pieces) {
    const name = ascii(type);
    let crc = crc32(name);
    let length = 0;
    for (const piece of pieces) {
      crc = crc32(piece, crc);
      length += piece.length;
    }
    return [be32(length), name, ...pieces, be32(crc)];
  }

  // Where the pixels lie in a BMP file of `size` bytes that begins with
  // `head`: the rows of 3-byte B, G, R pixels, each padded to 4 bytes, last
  // row first unless the height is negative.
  function layout(head, size) {
    if (head.byteLength < 54 || head.getUint16(0, false) !== 0x424d) throw new Error('not a BMP file');
    const width = head.getInt32(18, true);
    const rawHeight = head.getInt32(22, true);
    if (head.getUint16(28, true) !== 24 || head.getUint32(30, true) !== 0) throw new Error('not a 24-bit BMP');
    const height = Math.abs(rawHeight);
    const stride = Math.ceil((width * 3) / 4) * 4;
    const offset = head.getUint32(10, true);
    if (width <= 0 || height <= 0 || offset + stride * height > size) throw new Error('a BMP without its pixels');
    return { width, height, stride, offset, bottomUp: rawHeight > 0 };
  }
  const bmpLayout = async (blob) => layout(new DataView(await blob.slice(0, 54).arrayBuffer()), blob.size);

  // The PNG's scanlines, top row first, each a filter byte 0 (none) and the
  // row's R, G, B bytes, read from the BMP a band of rows (about 1 MiB) at
  // a time so that a wide picture is never held twice.
  async function* scanlines(blob, { width, height, stride, offset, bottomUp }) {
    const lineBytes = 1 + width * 3;
    const rowsPerBand = Math.max(1, Math.floor((1 << 20) / lineBytes));
    for (let top = 0; top < height; top += rowsPerBand) {
      const rows = Math.min(rowsPerBand, height - top);
      const first = bottomUp ? height - top - rows : top;  // the band's first row in the file
      const bmp = new Uint8Array(await blob.slice(offset + first * stride, offset + (first + rows) * stride)
        .arrayBuffer());
      const out = new Uint8Array(rows * lineBytes);
      for (let r = 0; r < rows; r++) {
        const from = (bottomUp ? rows - 1 - r : r) * stride;
        const to = r * lineBytes + 1;
        out.set(bmp.subarray(from, from + width * 3), to);
        // B, G, R to R, G, B: the first and third byte of each pixel swap.
        for (let i = to, end = to + width * 3; i < end; i += 3) {
          const blue = out[i];
          out[i] = out[i + 2];
          out[i + 2] = blue;
        }
      }
      yield out;
    }
  }

  // A zlib stream of stored (uncompressed) deflate blocks, with its
  // Adler-32: for browsers without CompressionStream.
  async function* storedZlib(pieces, total) {
    yield new Uint8Array([0x78, 0x01]);
    let a = 1;
    let b = 0;
    let block = new Uint8Array(Math.min(0xffff, total));
    let filled = 0;
    let left = total;
    for await (const piece of pieces) {
      for (let at = 0; at < piece.length;) {
        const n = Math.min(block.length - filled, piece.length - at);
        block.set(piece.subarray(at, at + n), filled);
        // At most 5552 bytes between the reductions keep b exact.
        for (let i = at; i < at + n; i += 5552) {
          const end = Math.min(i + 5552, at + n);
          for (let j = i; j < end; j++) {
            a += piece[j];
            b += a;
          }
          a %= 65521;
          b %= 65521;
        }
        at += n;
        filled += n;
        left -= n;
        if (filled === block.length) {
          const head = new Uint8Array([left === 0 ? 1 : 0, filled & 0xff, filled >>> 8, ~filled & 0xff,
            (~filled >>> 8) & 0xff]);
          yield head;
          yield block;
          block = new Uint8Array(Math.min(0xffff, left));
          filled = 0;
        }
      }
    }
    yield be32(((b << 16) | a) >>> 0);
  }

  // The same through the browser's own deflate, whose 'deflate' format is
  // the zlib stream a PNG holds.
  async function* deflatedZlib(pieces) {
    const source = pieces[Symbol.asyncIterator]();
    const stream = new ReadableStream({
      async pull(controller) {
        const { done, value } = await source.next();
        if (done) controller.close();
        else controller.enqueue(value);
      },
    });
    const reader = stream.pipeThrough(new CompressionStream('deflate')).getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      yield value;
    }
  }

  // The PNG of a BMP file's pixels, as a Blob. The zlib stream goes into
  // IDAT chunks of about 1 MiB each, never held whole in one buffer.
  async function encode(bmp) {
    const layout = await bmpLayout(bmp);
    const { width, height } = layout;
    const lines = scanlines(bmp, layout);
    const zlib = typeof CompressionStream === 'function' ? deflatedZlib(lines)
      : storedZlib(lines, height * (1 + width * 3));
    const header = new Uint8Array(13);
    header.set(be32(width), 0);
    header.set(be32(height), 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits a sample, RGB, deflate, adaptive filters, no interlace
    const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), ...chunk('IHDR', [header])];
    let pending = [];
    let size = 0;
    for await (const piece of zlib) {
      pending.push(piece);
      size += piece.length;
      if (size >= 1 << 20) {
        parts.push(...chunk('IDAT', pending));
        pending = [];
        size = 0;
      }
    }
    if (pending.length > 0) parts.push(...chunk('IDAT', pending));
    parts.push(...chunk('IEND', []));
    return new Blob(parts, { type: 'image/png' });
  }

  // The PNG link of a picture, beside its BMP link: `name.png`, made on
  // the first click and saved by clicking again, its URL handed to `keep`
  // to be released with the BMP's. A picture without pixels has no PNG,
  // and the text says why.
  function link(picture, keep) {
    const name = picture.name.replace(/\.bmp$/i, '') + '.png';
    if (picture.width <= 0 || picture.height <= 0) {
      const why = document.createElement('span');
      why.className = 'no-png';
      const en = document.createElement('span');
      en.className = 'en';
      en.textContent = 'No PNG: a PNG cannot be 0 pixels wide or high.';
      why.append('PNG なし：幅か高さが 0 の画像は PNG にできません。 ', en);
      return why;
    }
    const a = document.createElement('a');
    a.href = '#';
    a.download = name;
    a.textContent = name;
    a.className = 'png';
    let making = null;
    a.addEventListener('click', (event) => {
      if (a.href.startsWith('blob:')) return;
      event.preventDefault();
      a.setAttribute('aria-busy', 'true');
      making ??= encode(picture.blob).then((png) => {
        a.removeAttribute('aria-busy');
        const url = URL.createObjectURL(png);
        // A new conversion may have replaced this one meanwhile.
        if (!a.isConnected) {
          URL.revokeObjectURL(url);
          return;
        }
        keep(url);
        a.href = url;
        a.click();
      }, (e) => {
        const en = document.createElement('span');
        en.className = 'en';
        en.textContent = `${name} could not be made: ${e.message}`;
        a.replaceWith(`${name} を作れませんでした。 `, en);
      });
    });
    return a;
  }

  return { encode, link, layout };
})();
