// The playhead: a thin line at the playing time over the overview's strips
// and over each of the range's pictures that holds that time, placed where
// korvane draws the frame at that time. korvane spreads a range's frames
// evenly across a picture: frame i of the range at x = ceil(i * xStep),
// xStep = width / (frames - 1) rounded to a 32-bit float, and the range's
// first byte and its length are the seconds (as 32-bit floats) times the
// byte rate, truncated and taken down to whole frames, the length cut at
// the end of the data. The same arithmetic here, from the numbers the
// program handed over, puts the line on the program's own column.
'use strict';

const KorvanePlayhead = (() => {
  let facts = null;
  // { kind, container, img, cover, span: { first, frames, xStep, width } | null, line }: the line
  // lies in `container`, across `img` and as tall as `cover`.
  let places = [];

  // The frames a picture drawn with these arguments spans, or null when
  // the program drew none (or the numbers are unknown).
  function span(startText, lengthText, width) {
    if (!facts || !(width > 0)) return null;
    const frameSize = Math.trunc(facts.bitsPerSample / 8) * facts.channels;
    if (!(frameSize > 0)) return null;
    const bytes = (seconds) => {
      const product = Math.trunc(facts.byteRate * Math.fround(Number(seconds)));
      return Math.floor(product / frameSize) * frameSize;
    };
    const startByte = bytes(startText);
    let count = bytes(lengthText);
    if (!(startByte >= 0) || count < 0 || startByte > facts.dataSize) return null;
    count = Math.min(count, facts.dataSize - startByte);
    const frames = Math.trunc(count / frameSize);
    if (frames === 0) return null;
    const xStep = frames > 1 ? Math.fround(width / (frames - 1)) : 0;
    return { first: startByte / frameSize, frames, xStep, width };
  }

  // Where korvane draws time `t` on a picture of `s`, in its own pixels, or
  // null when the picture does not hold that time.
  function pixelAt(s, t) {
    if (!s || !facts) return null;
    const i = Math.floor(t * facts.sampleRate + 1e-9) - s.first;
    if (i < 0 || i > s.frames - 1) return null;
    return Math.ceil(i * s.xStep);
  }

  function lineIn(container) {
    const line = document.createElement('div');
    line.className = 'playhead';
    line.hidden = true;
    container.append(line);
    return line;
  }

  function forget(kind) {
    for (const p of places.filter((q) => q.kind === kind)) p.line.remove();
    places = places.filter((q) => q.kind !== kind);
  }

  // The overview's strips (`strips`, inside `box`), drawn with `args`.
  function overview(box, strips, args) {
    forget('overview');
    const [start, length, width] = args.split(' ');
    const img = strips.querySelector('img');
    if (img) {
      places.push({
        kind: 'overview', container: box, img, cover: strips, span: span(start, length, Number(width)), line: lineIn(box),
      });
    }
  }

  // The range's pictures, each { frame, width }, drawn with `args`.
  function pictures(shown, args) {
    forget('pictures');
    for (const { frame, width } of shown) {
      const img = frame.querySelector('img, canvas');  // the picture, drawn either way
      places.push({
        kind: 'pictures', container: frame, img, cover: img, span: span(args[0], args[1], width), line: lineIn(frame),
      });
    }
  }

  // Puts every line at `t` seconds (null hides them), a wide picture
  // scrolled to keep its line in view.
  function place(t) {
    for (const p of places) {
      const x = t === null ? null : pixelAt(p.span, t);
      p.line.hidden = x === null;
      if (x === null) continue;
      const left = p.img.offsetLeft + (x * p.img.clientWidth) / p.span.width;
      p.line.style.left = `${left}px`;
      p.line.style.top = `${p.img.offsetTop}px`;
      p.line.style.height = `${p.cover.clientHeight}px`;
      p.line.dataset.seconds = String(t);
      const c = p.container;
      if (c.scrollWidth > c.clientWidth && (left < c.scrollLeft || left > c.scrollLeft + c.clientWidth)) {
        c.scrollLeft = Math.max(0, left - c.clientWidth / 2);
      }
    }
  }

  return {
    know: (f) => { facts = f; },
    overview,
    pictures,
    place,
    clear: () => { forget('overview'); forget('pictures'); },
  };
})();
