// Playing the chosen stretch: the browser's own media element plays the
// chosen file from a blob: URL (nothing of the file is read or decoded by
// the page), from the band's start to its end, or from a clicked time. The
// end is kept by the page's own clock, a tiny worker whose timer runs on in
// a background tab (where display frames stop and the page's own timers
// slow down), so that playing stops at the band's end and not later.
'use strict';

const KorvanePlayer = (() => {
  const $ = (id) => document.getElementById(id);
  const audio = $('player');
  const TICK_MS = 20;
  // How close to the end counts as the end: within a tick of the clock.
  const END_SLACK_S = 0.005;
  const RELEASE_AFTER_MS = 5000;

  let file = null;          // the chosen file, given to the element once korvane has read it
  let url = null;
  let facts = null;
  let reason = 'none';      // why Play is disabled, or '' when it may play
  let segment = null;       // { start, end, kind: 'band' | 'click', ended }
  let heard = false;        // something has played since the file was chosen
  let clock = null;
  let frame = 0;

  // Each reason in both languages.
  const REASONS = {
    none: 'ファイルを選ぶと再生できます。 / Choose a file to play it.',
    reading: 'ファイルを読んでいます… / Reading the file…',
    refused: 'korvane が描けないファイルなので再生しません。 / korvane refuses this file, so it is not played.',
    browser: 'このブラウザーはこのファイルを再生できません。 / This browser cannot play this file.',
    rate: 'バイト/秒がサンプリング周波数 × ブロックサイズと違うため、再生する時間と korvane の秒が合いません。 / ' +
      'The byte rate is not the sample rate times the block align: what the browser plays would not match korvane\'s seconds.',
    fields: '開始位置と長さが秒の数（例 1.5）のとき再生できます。 / Play needs START and LENGTH as plain seconds (1.5, say).',
    empty: 'この範囲には音がありません。 / This range holds no sound.',
    unread: 'korvane が読み終えていないファイルです。 / korvane has not finished reading this file.',
  };

  const duration = () => Number(facts?.duration ?? 0);
  const playing = () => !audio.paused && !audio.ended;

  function startClock() {
    if (!clock) {
      const code = 'let t = 0; onmessage = (e) => { clearInterval(t); if (e.data > 0) t = setInterval(() => postMessage(0), e.data); };';
      clock = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      clock.onmessage = watch;
    }
    clock.postMessage(TICK_MS);
  }
  const stopClock = () => clock && clock.postMessage(0);

  // The band's stretch as it may be played, or the reason it may not.
  function bandSegment() {
    const band = KorvaneOverview.selection();
    if (!band) return { why: 'fields' };
    const end = Math.min(band.start + band.length, duration());
    if (!(end > band.start)) return { why: 'empty' };
    return { start: band.start, end, kind: 'band' };
  }

  // What the controls show: Play enabled or its reason, pressed while
  // playing, the playing time, and the two controls that need a time.
  function refresh() {
    const why = reason || bandSegment().why || '';
    const free = why === '' || (segment && !segment.ended && reason === '');
    $('play').disabled = !free;
    $('play').setAttribute('aria-pressed', String(playing()));
    $('play-reason').textContent = free ? '' : REASONS[why];
    const t = heard ? audio.currentTime : null;
    $('play-time').textContent = t === null ? '' : `${t.toFixed(3)} s / ${duration().toFixed(3)} s`;
    $('set-start').disabled = $('set-end').disabled = t === null || reason !== '';
    KorvanePlayhead.place(t);
  }

  // Called on each tick of the clock and on the element's own updates:
  // the end of the stretch pauses it, or starts it again with Loop.
  function watch() {
    if (!segment || segment.ended || !playing()) return;
    if (audio.currentTime < segment.end - END_SLACK_S) return;
    if ($('loop').checked) {
      audio.currentTime = segment.start;
      return;
    }
    segment.ended = true;
    audio.pause();
  }

  function everyFrame() {
    cancelAnimationFrame(frame);
    refresh();
    if (playing()) frame = requestAnimationFrame(everyFrame);
  }

  function play(next) {
    if (reason !== '') return;
    segment = next;
    heard = true;
    audio.currentTime = next.start;
    resume();
  }

  function resume() {
    startClock();
    audio.play().catch(() => {});  // a pause before playing began rejects it
  }

  function toggle() {
    if ($('play').disabled) return;
    if (playing()) {
      audio.pause();
      return;
    }
    const band = bandSegment();
    const sameBand = segment && band.kind && segment.start === band.start && segment.end === band.end;
    const inside = segment && audio.currentTime >= segment.start && audio.currentTime < segment.end - END_SLACK_S;
    if (segment && !segment.ended && inside && (segment.kind === 'click' || sameBand)) resume();
    else if (band.kind) play(band);
  }

  // Plays from `t`: inside the band to its end, elsewhere to `rangeEnd`
  // (the end of a range's pictures) or to the end of the file.
  function playAt(t, rangeEnd) {
    if (reason !== '') return;
    const band = bandSegment();
    const end = band.kind && t >= band.start && t < band.end ? band.end : Math.min(rangeEnd ?? duration(), duration());
    if (end > t) play({ start: t, end, kind: 'click' });
  }

  // START, or the band's end, put at the playing time; the other end stays.
  function mark(which) {
    if (!heard || reason !== '') return;
    const t = audio.currentTime;
    const band = KorvaneOverview.selection() ?? { start: 0, length: duration() };
    const fixed = which === 'start' ? band.start + band.length : band.start;
    KorvaneOverview.choose({ start: Math.min(fixed, t), length: Math.abs(fixed - t) });
  }

  // The element's source: the chosen file's URL, or none.
  function source(next) {
    const old = url;
    url = next ? URL.createObjectURL(next) : null;
    if (url) audio.src = url;
    else audio.removeAttribute('src');
    audio.load();
    // Released a little later: the element may still end a read of the
    // old file, which would fail (and be logged) once its URL is gone.
    if (old) setTimeout(() => URL.revokeObjectURL(old), RELEASE_AFTER_MS);
  }

  // A new input: nothing playing, no time shown, and no source until
  // korvane has read the file.
  function choose(chosen) {
    audio.pause();
    segment = null;
    heard = false;
    facts = null;
    stopClock();
    file = chosen;
    if (url) source(null);
    reason = file ? 'reading' : 'none';
    KorvanePlayhead.know(null);
    KorvanePlayhead.clear();
    refresh();
  }

  // What korvane found of the file: `accepted` when it read the file
  // through, false when it refused it, null when its run was stopped.
  function know(found, accepted) {
    facts = found;
    KorvanePlayhead.know(accepted ? found : null);
    if (accepted === null) reason = 'unread';
    else if (!accepted || !found) reason = 'refused';
    else if (found.byteRate !== found.sampleRate * found.blockAlign) reason = 'rate';
    else if (reason !== 'browser') reason = '';
    if (reason === '' && file && !url) source(file);
    refresh();
  }

  // A file whose format the browser does not take fails before its
  // metadata. A failure after them (Firefox without a sound device reports
  // one, and plays on by its own clock) leaves playing as it is.
  audio.addEventListener('error', () => {
    if (!url || audio.getAttribute('src') !== url || audio.readyState >= HTMLMediaElement.HAVE_METADATA) return;
    if (reason !== 'refused') reason = 'browser';
    segment = null;
    refresh();
  });
  for (const type of ['play', 'playing', 'seeked']) audio.addEventListener(type, everyFrame);
  for (const type of ['pause', 'ended']) {
    audio.addEventListener(type, () => {
      if (segment && type === 'ended') segment.ended = true;
      stopClock();
      refresh();
    });
  }
  audio.addEventListener('timeupdate', () => {
    watch();
    if (document.hidden) refresh();
  });

  $('play').addEventListener('click', toggle);
  $('set-start').addEventListener('click', () => mark('start'));
  $('set-end').addEventListener('click', () => mark('end'));

  // The overview's keys and clicks, and its band as it changes.
  KorvaneOverview.on({ toggle, playAt, mark, changed: refresh });

  return { choose, know };
})();
