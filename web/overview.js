// The overview of the whole file, and choosing a stretch by looking: the
// strips korvane drew of the whole file with their time scale, a band over
// them for the chosen stretch (dragged with any pointer, moved, its ends
// dragged, or moved from the keyboard as a slider), and the same dragging
// across the range's pictures after a conversion, to choose within them.
// It reads nothing itself: the seconds it gives are the place of the
// pointer across pictures whose time span the page tells it.
'use strict';

const KorvaneOverview = (() => {
  const $ = (id) => document.getElementById(id);
  const box = $('overview');
  const strips = $('strips');
  const band = box.querySelector('.band');
  const bandLabel = band.querySelector('.band-label');
  const EDGE_PX = 6;

  let duration = 0;
  let selection = null;  // { start, length } in seconds, or null: no band
  let listeners = {
    select: () => {}, convert: () => {}, resize: () => {}, changed: () => {}, toggle: () => {}, playAt: () => {}, mark: () => {},
  };
  // A press that moves less than this is a click (it plays), not a drag.
  const CLICK_PX = 4;

  // Seconds as the fields show them: to the millisecond, no trailing zeros.
  const secondsText = (t) => String(Number(t.toFixed(3)));
  const clamp = (x, low, high) => Math.min(high, Math.max(low, x));

  function clock(t, step) {
    const decimals = step < 1 ? Math.min(3, Math.ceil(-Math.log10(step))) : 0;
    if (duration < 60) return `${t.toFixed(decimals)} s`;
    const s = Math.round(t);
    const hms = [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60];
    const pad = (n) => String(n).padStart(2, '0');
    return hms[0] > 0 ? `${hms[0]}:${pad(hms[1])}:${pad(hms[2])}` : `${hms[1]}:${pad(hms[2])}`;
  }

  // A few ticks at a round step, labelled in seconds or h:mm:ss.
  function drawScale() {
    const scale = $('scale');
    scale.textContent = '';
    if (duration <= 0) return;
    const steps = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600];
    const rough = duration / 6;
    let step = steps.find((s) => s >= rough) ?? 43200;
    if (rough < 1) step = [1, 2, 5].map((m) => m * 10 ** Math.floor(Math.log10(rough))).find((s) => s >= rough) ?? 1;
    for (let t = 0; t <= duration + 1e-9; t += step) {
      const tick = document.createElement('span');
      // A label near the right end runs leftwards from its tick.
      tick.className = t > duration * 0.9 ? 'tick end' : 'tick';
      tick.style.left = `${(t / duration) * 100}%`;
      tick.textContent = clock(t, step);
      scale.append(tick);
    }
  }

  function drawBand() {
    const shown = selection !== null && duration > 0;
    band.hidden = !shown;
    if (!shown) {
      box.removeAttribute('aria-valuetext');
      return;
    }
    const start = clamp(selection.start, 0, duration);
    const end = clamp(selection.start + selection.length, start, duration);
    // A band that reaches the file's end is held at the box's right edge:
    // one of no length (a START at or past the end) is still a line inside.
    const atEnd = end >= duration;
    band.style.left = atEnd ? 'auto' : `${(start / duration) * 100}%`;
    band.style.right = atEnd ? '0' : 'auto';
    band.style.width = `${((end - start) / duration) * 100}%`;
    const text = `${secondsText(selection.start)} s + ${secondsText(selection.length)} s`;
    bandLabel.textContent = text;
    // The label runs rightwards from the band's start, or leftwards from its
    // end where it would leave the box (a band at the file's end, or a START
    // past it, whose band is a line at the right edge).
    bandLabel.classList.remove('leftwards');
    if (band.offsetLeft + bandLabel.offsetWidth > box.clientWidth) bandLabel.classList.add('leftwards');
    box.setAttribute('aria-valuenow', secondsText(selection.start));
    box.setAttribute('aria-valuetext', `開始 ${secondsText(selection.start)} 秒、長さ ${secondsText(selection.length)} 秒 / ` +
      `start ${secondsText(selection.start)} s, length ${secondsText(selection.length)} s`);
  }

  // Sets the band (null hides it), and tells the page when a person moved it.
  function select(next, byPerson) {
    selection = next && { start: Number(secondsText(next.start)), length: Number(secondsText(next.length)) };
    drawBand();
    if (byPerson && selection) listeners.select(secondsText(selection.start), secondsText(selection.length));
    listeners.changed();
  }

  // Dragging across `element`, whose width spans `span()` = { start, length }
  // seconds: a new stretch from where the pointer went down, or, over the
  // band (`current()`), the band moved or one of its ends dragged. `show`
  // is given each stretch as it changes, `done` the last one. A press that
  // does not move is a click: `clicked` is given its time, the band stays.
  function dragAcross(element, span, current, show, done, clicked) {
    let drag = null;
    const at = (event) => {
      const rect = element.getBoundingClientRect();
      const { start, length } = span();
      return { t: start + (clamp(event.clientX - rect.left, 0, rect.width) / rect.width) * length, rect };
    };
    element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || span().length <= 0) return;
      const { t, rect } = at(event);
      const { start, length } = span();
      const perPx = length / rect.width;
      const band0 = current();
      let mode = 'new';
      // A band over the whole span leaves nothing to move it to: a drag
      // across it chooses anew.
      if (band0 && band0.length < length) {
        const end = band0.start + band0.length;
        if (Math.abs(t - band0.start) <= EDGE_PX * perPx) mode = 'start';
        else if (Math.abs(t - end) <= EDGE_PX * perPx) mode = 'end';
        else if (t > band0.start && t < end) mode = 'move';
      }
      drag = { mode, from: t, band0, low: start, high: start + length, x: event.clientX, moved: false };
      element.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    element.addEventListener('pointermove', (event) => {
      if (!drag) return;
      if (!drag.moved && Math.abs(event.clientX - drag.x) < CLICK_PX) return;
      drag.moved = true;
      const { t } = at(event);
      const { mode, from, band0, low, high } = drag;
      let next;
      if (mode === 'new') next = { start: Math.min(from, t), length: Math.abs(t - from) };
      else if (mode === 'move') {
        const start = clamp(band0.start + t - from, low, Math.max(low, high - band0.length));
        next = { start, length: band0.length };
      } else {
        const fixed = mode === 'start' ? band0.start + band0.length : band0.start;
        next = { start: Math.min(fixed, t), length: Math.abs(t - fixed) };
      }
      drag.last = next;
      show(next);
    });
    element.addEventListener('pointerup', () => {
      if (drag && drag.last) done(drag.last);
      else if (drag && !drag.moved) clicked(drag.from);
      drag = null;
    });
    element.addEventListener('pointercancel', () => {
      if (drag && drag.last) done(drag.last);
      drag = null;
    });
  }

  dragAcross(strips, () => ({ start: 0, length: duration }), () => selection,
    (s) => select(s, false), (s) => select(s, true), (t) => listeners.playAt(t, null));

  // The slider's keys: the band moved by a tenth of its length, shortened or
  // lengthened at its end, taken to either end of the file; Enter converts.
  box.addEventListener('keydown', (event) => {
    const action = { Enter: listeners.convert, ' ': listeners.toggle, '[': () => listeners.mark('start'),
      ']': () => listeners.mark('end') }[event.key];
    if (action) {
      event.preventDefault();
      action();
      return;
    }
    if (duration <= 0) return;
    const s = selection ?? { start: 0, length: duration };
    const step = s.length > 0 ? s.length / 10 : duration / 100;
    let next = null;
    if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      const sign = event.key === 'ArrowRight' ? 1 : -1;
      if (event.shiftKey) next = { start: s.start, length: clamp(s.length + sign * step, 0, duration - s.start) };
      else next = { start: clamp(s.start + sign * step, 0, Math.max(0, duration - s.length)), length: s.length };
    } else if (event.key === 'Home') next = { start: 0, length: s.length };
    else if (event.key === 'End') next = { start: Math.max(0, duration - s.length), length: s.length };
    if (next) {
      event.preventDefault();
      select(next, true);
    }
  });

  // The overview is redrawn when its box changes size: `resize` is told the
  // new width in device pixels, or null when the box is back at the width
  // drawn (nothing to redraw, whatever was asked on the way). A box with no
  // width for a moment (hidden, not laid out) is no size to draw at.
  let drawnWidth = 0;
  new ResizeObserver(() => {
    if (drawnWidth === 0 || strips.getBoundingClientRect().width === 0) return;
    const width = deviceWidth();
    listeners.resize(width === drawnWidth ? null : width);
  }).observe(strips);

  function deviceWidth() {
    return Math.max(1, Math.round(strips.getBoundingClientRect().width * (window.devicePixelRatio || 1)));
  }

  // Shows korvane's strips of the whole file (`urls`, top to bottom), drawn
  // with `args` over `seconds`.
  function show(urls, seconds, args) {
    strips.textContent = '';
    for (const [i, url] of urls.entries()) {
      const img = document.createElement('img');
      img.src = url;
      img.alt = urls.length === 2 ? ['左 / left', '右 / right'][i] : 'モノラル / mono';
      img.draggable = false;
      strips.append(img);
    }
    duration = seconds;
    drawnWidth = Number(args.split(' ')[2]);
    box.dataset.args = args;
    box.setAttribute('aria-valuemax', secondsText(duration));
    drawScale();
    drawBand();
  }

  function clear() {
    strips.textContent = '';
    delete box.dataset.args;
    duration = 0;
    drawnWidth = 0;
    selection = null;
    box.setAttribute('aria-valuemax', '0');
    drawScale();
    drawBand();
  }

  // Lets a person choose within a range's pictures (`frames`, each holding
  // a picture, an img or a canvas), which span `start` and `length` seconds.
  function zoomOn(frames, start, length) {
    for (const frame of frames) {
      const img = frame.querySelector('img, canvas');
      const mark = document.createElement('div');
      mark.className = 'band';
      mark.hidden = true;
      frame.append(mark);
      const showMark = (s) => {
        mark.hidden = false;
        mark.style.left = `${((s.start - start) / length) * img.clientWidth}px`;
        mark.style.width = `${(s.length / length) * img.clientWidth}px`;
        mark.style.height = `${img.clientHeight}px`;
      };
      dragAcross(img, () => ({ start, length }), () => null, showMark, (s) => {
        showMark(s);
        select(s, true);
      }, (t) => listeners.playAt(t, start + length));
    }
  }

  return {
    show,
    clear,
    zoomOn,
    deviceWidth,
    select: (s) => select(s, false),
    choose: (s) => select(s, true),
    selection: () => selection,
    duration: () => duration,
    secondsText,
    on: (handlers) => { listeners = { ...listeners, ...handlers }; },
  };
})();
