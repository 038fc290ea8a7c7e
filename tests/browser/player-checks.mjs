// The browser test's cases of playing: Play plays the band and stops at its
// end (also in a tab hidden meanwhile), Loop, Space, the playhead over the
// overview and over the range's pictures at korvane's own column, a click
// that plays from there, START and the end set from the playing time, and
// Play refused with its reason where it cannot play. Every played stretch
// lasts a second or less: playing runs in real time.
import { makeWave } from './fixtures.mjs';
import { overviewDone, sleep, waitFor } from './harness.mjs';

export async function playerChecks(check, { browserName, browser, page, inputs, expect, skip, scratch, input }) {
  // Chooses `file` afresh (the media element's played ranges start empty)
  // and waits for its overview.
  async function choose(file) {
    await page.$eval('#input', (el) => { el.value = ''; });
    await page.$eval('#overview', (el) => { delete el.dataset.args; });
    await (await page.$('#input')).uploadFile(file);
    await waitFor(page, () => document.getElementById('overview').dataset.args ||
      document.getElementById('play-reason').textContent.includes('korvane'), undefined, { what: 'the overview' });
    await overviewDone(page);
    await page.$eval('#navigator', (el) => el.scrollIntoView());
  }
  async function type(fields) {
    for (const [id, value] of Object.entries(fields)) {
      await page.$eval(`#${id}`, (el) => { el.value = ''; });
      await page.type(`#${id}`, value);
    }
  }
  const played = () => page.evaluate(() => {
    const a = document.getElementById('player');
    return {
      ranges: Array.from({ length: a.played.length }, (_, i) => [a.played.start(i), a.played.end(i)]),
      paused: a.paused,
      time: a.currentTime,
      pressed: document.getElementById('play').getAttribute('aria-pressed'),
    };
  });
  const untilPaused = (what) => waitFor(page, () => document.getElementById('player').paused &&
    document.getElementById('play').getAttribute('aria-pressed') === 'false', undefined,
  { timeout: 10000, what });
  // Until the element plays past `after` seconds (a browser may take a
  // moment to start its sound).
  const untilPlaying = (after = 0) => waitFor(page, (t) => !document.getElementById('player').paused &&
    document.getElementById('player').currentTime > t, after, { timeout: 10000, what: `playing past ${after} s` });
  // One played range from `from` to `to` (each within `slack` s), paused.
  function playedOnce(got, from, to, slack = 0.1) {
    const [r] = got.ranges;
    return expect(got.ranges.length === 1 && Math.abs(r[0] - from) <= 0.02 && Math.abs(r[1] - to) <= slack &&
      got.paused && got.pressed === 'false', `played ${JSON.stringify(got)}, wanted ${from} to ${to}, paused`);
  }
  // korvane's column for time `t` on a picture drawn with START, LENGTH and
  // WIDTH of a file of `rate` frames a second, `frameSize` bytes a frame.
  function korvaneX({ rate, frameSize, dataSize }, start, length, width, t) {
    const bytes = (s) => Math.floor(Math.trunc(rate * frameSize * Math.fround(s)) / frameSize) * frameSize;
    const first = bytes(start);
    const frames = Math.trunc(Math.min(bytes(length), dataSize - first) / frameSize);
    return Math.ceil((Math.floor(t * rate) - first / frameSize) * Math.fround(width / (frames - 1)));
  }
  const ten = { rate: 8000, frameSize: 1, dataSize: 80000 };

  await check('Play plays the band from START and pauses at its end, also at the end of the file', async () => {
    const found = [];
    for (const [start, length, end] of [['2', '0.6', 2.6], ['9.5', '1', 10]]) {
      await choose(inputs.ten);
      await type({ start, length });
      await page.click('#play');
      await untilPlaying();
      await untilPaused('the band to end');
      found.push(...playedOnce(await played(), Number(start), end));
    }
    return found;
  });

  await check('Play stops at the band\'s end in a tab hidden while it plays', async () => {
    await choose(inputs.ten);
    await type({ start: '1', length: '0.8' });
    await page.click('#play');
    await untilPlaying(1.1);
    const other = await browser.newPage();
    let hidden;
    try {
      await other.bringToFront();
      hidden = await waitFor(page, () => document.visibilityState === 'hidden', undefined,
        { timeout: 1000, what: 'the tab hidden' }).then(() => 'hidden', () => page.evaluate(() => document.visibilityState));
      await sleep(1500);
    } finally {
      await other.close();
      await page.bringToFront();
    }
    if (hidden !== 'hidden') return skip(`the tab did not become hidden here (${hidden})`);
    return playedOnce(await played(), 1, 1.8);
  });

  await check('Loop starts the band again; Space on the overview plays and pauses', async () => {
    await choose(inputs.ten);
    await type({ start: '3', length: '0.4' });
    await page.click('#loop');
    await page.click('#play');
    await untilPlaying();
    // Played to the band's end, then on again from its start.
    const looped = await waitFor(page, () => {
      const a = document.getElementById('player');
      return a.played.length === 1 && a.played.end(0) >= 3.35 && a.currentTime < 3.3 && !a.paused;
    }, undefined, { timeout: 5000, what: 'the band to start again' }).catch(() => false);
    const looping = await played();
    await page.click('#play');
    await untilPaused('the pause');
    await page.click('#loop');
    const found = expect(looped && looping.time >= 3 && looping.time <= 3.45 && looping.ranges[0][1] <= 3.5,
      `a 0.4 s band with Loop: ${JSON.stringify(looping)}`);
    await choose(inputs.ten);
    await type({ start: '5', length: '1' });
    await page.focus('#overview');
    await page.keyboard.press(' ');
    await untilPlaying(5.2);
    await page.keyboard.press(' ');
    await untilPaused('Space to pause');
    const paused = await played();
    await page.keyboard.press(' ');
    const resumedAt = await page.$eval('#player', (a) => a.currentTime);
    await untilPlaying();
    await untilPaused('the band to end after going on');
    found.push(...expect(paused.time > 5.1 && paused.time < 5.9, `paused by Space at ${paused.time}`),
      ...expect(resumedAt >= paused.time - 0.01, `Space again went on from ${resumedAt}, not from ${paused.time}`),
      ...playedOnce(await played(), 5, 6));
    return found;
  });

  await check('the playhead: hidden before playing, then at the playing time over the overview and korvane\'s column over a picture', async () => {
    try {
      // At a pixel ratio of 2, where the overview's pixels are half a CSS
      // pixel; a range cut at the end of the file.
      await page.setViewport({ width: 1000, height: 900, deviceScaleFactor: 2 });
      return await playheadAt();
    } finally {
      await page.setViewport({ width: 1000, height: 900, deviceScaleFactor: 1 });
    }
  });
  async function playheadAt() {
    await choose(inputs.ten);
    await type({ start: '9.4', length: '1', width: '1000', height: '100' });
    await page.click('#convert');
    await waitFor(page, () => document.querySelectorAll('#pictures img, #pictures canvas').length === 1 &&
      document.querySelector('#pictures img, #pictures canvas').complete !== false, undefined, { what: 'the picture' });
    const before = await page.$$eval('.playhead', (ps) => ps.filter((p) => !p.hidden).length);
    await page.click('#play');
    await untilPlaying(9.5);
    // Read in a display frame, after the page has placed its lines in it.
    const during = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve({
      time: document.getElementById('player').currentTime,
      heads: [...document.querySelectorAll('#overview .playhead, #pictures .playhead')].map((p) => p.dataset.seconds),
    }))));
    await sleep(100);
    await page.click('#play');
    await untilPaused('the pause');
    const shown = await page.evaluate(() => {
      const head = document.querySelector('#pictures .playhead');
      const img = document.querySelector('#pictures canvas');
      const over = document.querySelector('#overview .playhead');
      const strip = document.querySelector('#strips img');
      return {
        time: document.getElementById('player').currentTime,
        seconds: Number(head.dataset.seconds),
        x: head.getBoundingClientRect().left - img.getBoundingClientRect().left,
        cssWidth: img.getBoundingClientRect().width,
        overSeconds: Number(over.dataset.seconds),
        overX: over.getBoundingClientRect().left - strip.getBoundingClientRect().left,
        stripWidth: strip.getBoundingClientRect().width,
        args: document.getElementById('overview').dataset.args,
        text: document.getElementById('play-time').textContent,
        hidden: head.hidden || over.hidden,
      };
    });
    const want = (korvaneX(ten, 9.4, 1, 1000, shown.seconds) * shown.cssWidth) / 1000;
    const [, seconds, overWidth] = shown.args.split(' ').map(Number);
    const wantOver = (korvaneX(ten, 0, seconds, overWidth, shown.overSeconds) * shown.stripWidth) / overWidth;
    return [
      ...expect(before === 0, `${before} playheads shown before playing`),
      ...expect(during.heads.length === 2 && during.heads.every((s) => Math.abs(Number(s) - during.time) <= 1 / 60 + 0.02),
        `while playing at ${during.time}: playheads at ${during.heads}`),
      ...expect(!shown.hidden && Math.abs(shown.seconds - shown.time) <= 1 / 60 + 0.02 && shown.overSeconds === shown.seconds,
        `paused at ${shown.time}: ${JSON.stringify(shown)}`),
      ...expect(Math.abs(shown.x - want) <= 1, `over the picture at ${shown.x} px, korvane draws ${want}`),
      ...expect(Math.abs(shown.overX - wantOver) <= 1, `over the overview at ${shown.overX} px, korvane draws ${wantOver}`),
      ...expect(shown.text.startsWith(shown.time.toFixed(3)), `the time shown: ${shown.text}`),
    ];
  }

  await check('a wide picture scrolls to keep its playhead in view', async () => {
    await choose(inputs.ten);
    await type({ start: '7', length: '0.6', width: '20000', height: '60' });
    await page.click('#convert');
    await waitFor(page, () => document.querySelectorAll('#pictures img, #pictures canvas').length === 1 &&
      document.querySelector('#pictures img, #pictures canvas').complete !== false, undefined, { what: 'the picture' });
    await page.click('#play');
    await untilPlaying(7.45);
    await page.click('#play');
    await untilPaused('the pause');
    const got = await page.evaluate(() => {
      const frame = document.querySelector('#pictures .picture');
      const head = frame.querySelector('.playhead');
      const left = head.getBoundingClientRect().left - frame.getBoundingClientRect().left;
      return { left, width: frame.clientWidth, scrolled: frame.scrollLeft, hidden: head.hidden };
    });
    return expect(!got.hidden && got.scrolled > 0 && got.left >= 0 && got.left <= got.width,
      `the playhead three quarters across: ${JSON.stringify(got)}`);
  });

  await check('a click without movement plays from there, to the band\'s end inside it, else to the end; the band stays', async () => {
    await choose(inputs.ten);
    await type({ start: '2', length: '1' });
    const box = await (await page.$('#strips')).boundingBox();
    const y = box.y + box.height / 2;
    const found = [];
    for (const [t, end] of [[2.4, 3], [9.4, 10]]) {
      await choose(inputs.ten);
      await type({ start: '2', length: '1' });
      await page.mouse.move(box.x + (t / 10) * box.width, y);
      await page.mouse.down();
      await page.mouse.move(box.x + (t / 10) * box.width + 2, y);
      await page.mouse.up();
      await untilPlaying();
      await untilPaused('the click\'s stretch to end');
      const got = await played();
      const fields = await page.evaluate(() => [document.getElementById('start').value, document.getElementById('length').value]);
      const [r] = got.ranges;
      found.push(...expect(got.ranges.length === 1 && Math.abs(r[0] - t) <= 10 / box.width + 0.02 && Math.abs(r[1] - end) <= 0.1,
        `clicked at ${t} s: played ${JSON.stringify(got.ranges)}, to ${end}`),
      ...expect(fields.join() === '2,1', `the fields after the click: ${fields}`));
    }
    return found;
  });

  await check('START here and End here, and the keys [ and ], put the band\'s ends at the playing time', async () => {
    await choose(inputs.ten);
    const found = [];
    const ms = (x) => Number(x.toFixed(3));
    // Plays the band 6 + 1 a little, pauses, marks with `how`; the band
    // should then be `want(t)` for the time t it was paused at.
    for (const [how, want] of [
      ['[', (t) => [ms(t), ms(7 - ms(t))]],
      [']', (t) => [6, ms(t - 6)]],
      ['#set-start', (t) => [ms(t), ms(7 - ms(t))]],
      ['#set-end', (t) => [6, ms(t - 6)]],
    ]) {
      await type({ start: '6', length: '1' });
      await page.click('#play');
      await untilPlaying(6.2);
      await page.click('#play');
      await untilPaused('the pause');
      const t = await page.$eval('#player', (a) => a.currentTime);
      if (how.startsWith('#')) {
        await page.click(how);
      } else {
        await page.focus('#overview');
        await page.keyboard.press(how);
      }
      const got = await page.evaluate(() => [document.getElementById('start').value, document.getElementById('length').value]);
      const [start, length] = want(t);
      found.push(...expect(Math.abs(Number(got[0]) - start) <= 0.001 && Math.abs(Number(got[1]) - length) <= 0.002,
        `${how} at ${t}: fields ${got}, wanted ${start} ${length}`));
    }
    return found;
  });

  // A file the browser plays, whose byte rate is not its sample rate times
  // its block align.
  const odd = makeWave({ channels: 1, bits: 16, rate: 8000, frames: 8000, sample: (f) => (f % 50) * 200 });
  odd.writeUInt32LE(12000, 28);
  const oddRate = input('odd-rate.wav', odd);
  await check('Play is disabled with its reason: fields not plain seconds, a refused file, a byte rate apart from the sample rate', async () => {
    const found = [];
    const state = () => page.evaluate(() => ({
      disabled: document.getElementById('play').disabled, reason: document.getElementById('play-reason').textContent,
    }));
    await choose(inputs.ten);
    await type({ start: '1.5s', length: '1' });
    let got = await state();
    found.push(...expect(got.disabled && got.reason.includes('plain seconds'), `fields 1.5s: ${JSON.stringify(got)}`));
    await type({ start: '11', length: '1' });
    got = await state();
    found.push(...expect(got.disabled && got.reason.includes('holds no sound'), `START 11 of 10 s: ${JSON.stringify(got)}`));

    for (const [file, words] of [[inputs.pcm24, 'refuses'], [oddRate, 'byte rate']]) {
      await choose(file);
      got = await state();
      found.push(...expect(got.disabled && got.reason.includes(words), `${file}: ${JSON.stringify(got)}`));
    }
    return found;
  });

  // 8-bit mono at 2 MHz: korvane draws it, the browsers' players take no
  // rate so high. In a page of its own: a browser may log the failure.
  const slow = input('fast.wav', makeWave({ channels: 1, bits: 8, rate: 2000000, frames: 200000, sample: (f) => f % 256 }));
  await check('Play is disabled with its reason for a file the browser cannot play', async () => {
    const own = await browser.newPage();
    try {
      await own.goto(page.url(), { waitUntil: 'load' });
      await (await own.$('#input')).uploadFile(slow);
      const got = await waitFor(own, () => {
        const reason = document.getElementById('play-reason').textContent;
        return reason.includes('browser') || reason === '' ? { reason, disabled: document.getElementById('play').disabled } : null;
      }, undefined, { timeout: 20000, what: 'the player to decide' });
      if (!got.disabled) return skip(`${browserName} plays 8-bit mono at 2 MHz`);
      return expect(got.reason.includes('This browser cannot play'), `reason: ${got.reason}`);
    } finally {
      await own.close();
    }
  });
}
