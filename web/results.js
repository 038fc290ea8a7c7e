// The results of a conversion: the report as the program wrote it (standard
// error in red), its failures explained, the pictures with their download
// links, and the output saved as the program's own bytes.
'use strict';

const KorvaneResults = (() => {
  const $ = (id) => document.getElementById(id);
  const shiftJis = new TextDecoder('shift_jis');
  let urls = [];
  let reportBytes = null;

  const decode = (runs, stream) => runs.filter((r) => !stream || r.stream === stream)
    .map((r) => shiftJis.decode(r.bytes)).join('');
  const pictureUrl = (p) => URL.createObjectURL(p.blob);

  function clearResults() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
    reportBytes = null;
    $('status').textContent = '';
    $('report').textContent = '';
    $('pictures').textContent = '';
    $('zoom-hint').hidden = true;
    KorvaneExplain.render($('explain'), []);
    $('save-report').disabled = true;
  }

  const inputName = (input) => (input ? input.file?.name ?? input.folder : null);

  // The run's texts in `pre`, as the program wrote them: standard error in red.
  function writeReport(pre, runs) {
    for (const run of runs) {
      const text = shiftJis.decode(run.bytes);
      if (run.stream === 'err') {
        const span = document.createElement('span');
        span.className = 'err';
        span.textContent = text;
        pre.append(span);
      } else {
        pre.append(text);
      }
    }
  }

  // A failed run of the overview: its whole report, with its failures
  // explained, in `box`, the overview's place. Shown only until the input
  // is converted: from then on the result alone explains it.
  let failure = null;
  function showFailure(box, runs, facts, input) {
    if (reportBytes !== null) return;
    failure = document.createElement('div');
    const pre = document.createElement('pre');
    pre.className = 'report';
    writeReport(pre, runs);
    const explain = document.createElement('div');
    explain.className = 'explain';
    KorvaneExplain.render(explain, KorvaneExplain.explain(decode(runs, 'err'), facts, inputName(input)));
    failure.append(pre, explain);
    box.append(failure);
  }

  // A conversion's texts, with its failures explained (`facts`: what the
  // program found of the sound, for the sizes and channels an explanation
  // gives; `input`, for the name in the lines that convert it).
  function showReport(runs, facts, input) {
    failure?.remove();
    failure = null;
    writeReport($('report'), runs);
    reportBytes = new Blob(runs.map((r) => r.bytes));
    $('save-report').disabled = false;
    KorvaneExplain.render($('explain'), KorvaneExplain.explain(decode(runs, 'err'), facts, inputName(input)));
  }

  // Canvases stop near 32,767 pixels a side and a few hundred million in
  // all. A picture well within that is drawn from its bytes straight into
  // a canvas, with no image decoder between the run and the picture shown;
  // a larger one is shown as an img of its file, which the browser decodes.
  const CANVAS_SIDE = 16384;
  const CANVAS_AREA = 1 << 24;

  // The picture drawn in a canvas, or null for one too large for it or
  // whose bytes are not a whole 24-bit BMP file.
  function canvasOf(bytes) {
    let where;
    try {
      where = KorvanePng.layout(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), bytes.length);
    } catch {
      return null;
    }
    const { width, height, stride, offset, bottomUp } = where;
    if (width > CANVAS_SIDE || height > CANVAS_SIDE || width * height > CANVAS_AREA) return null;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) return null;
    const image = context.createImageData(width, height);
    const rgba = image.data;
    for (let y = 0; y < height; y++) {
      let from = offset + (bottomUp ? height - 1 - y : y) * stride;
      const end = from + width * 3;
      // Each B, G, R pixel as R, G, B and an opaque alpha.
      for (let to = y * width * 4; from < end; from += 3, to += 4) {
        rgba[to] = bytes[from + 2];
        rgba[to + 1] = bytes[from + 1];
        rgba[to + 2] = bytes[from];
        rgba[to + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
    return canvas;
  }

  // A picture with its download link; returns its frame, or null for a
  // picture without pixels (its file is still offered).
  function showPicture(picture) {
    const url = pictureUrl(picture);
    urls.push(url);
    const figure = document.createElement('figure');
    const caption = document.createElement('figcaption');
    const link = document.createElement('a');
    link.href = url;
    link.download = picture.name;
    link.textContent = picture.name;
    const { width, height } = picture;
    caption.append(link, ` (${width} × ${height}, ${picture.blob.size} バイト / bytes) · `,
      KorvanePng.link(picture, (made) => urls.push(made)));
    figure.append(caption);
    $('pictures').append(figure);
    if (width <= 0 || height <= 0) return null;
    const frame = document.createElement('div');
    frame.className = 'picture';
    const canvas = picture.bytes ? canvasOf(picture.bytes) : null;
    if (canvas) {
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', picture.name);
      frame.append(canvas);
    } else {
      const img = document.createElement('img');
      img.src = url;
      img.alt = picture.name;
      img.draggable = false;
      frame.append(img);
    }
    figure.append(frame);
    return frame;
  }

  $('save-report').addEventListener('click', () => {
    if (!reportBytes) return;
    const url = URL.createObjectURL(new Blob([reportBytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'korvane-output.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });

  // What "Save the output" saves: the program's bytes, as it wrote them.
  const savedBytes = () => reportBytes;
  return { clear: clearResults, showReport, showFailure, showPicture, decode, pictureUrl, savedBytes };
})();
