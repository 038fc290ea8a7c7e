// The browser test's cases of what a new user tripped on in the page: each
// picture's box as wide as the picture, a refused file explained once and
// with its whole report, the lines that convert a refused file naming it
// (the README's templates filled in, quoted for a shell), and the band's
// label kept inside the overview.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeWave } from './fixtures.mjs';
import { convertThroughPage, overviewDone, waitFor } from './harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const shiftJis = new TextDecoder('shift_jis');

// 24-bit PCM, which korvane refuses once it has reported the format.
const pcm24 = (channels, rate = 8000) => makeWave({
  channels, bits: 24, rate, frames: 400, sample: (f, c) => Math.round(Math.sin(f / (9 + c)) * 4000000),
});

// The arguments a POSIX shell gives a command for `line`: sh runs it with
// stand-ins for sox and ffmpeg that print their arguments.
function shellArguments(line, stubs) {
  const r = spawnSync('sh', ['-c', line], { env: { ...process.env, PATH: `${stubs}:${process.env.PATH}` } });
  return r.status === 0 ? r.stdout.toString().split('\0').slice(0, -1) : [`sh failed: ${r.stderr}`];
}

// The README's conversion templates: the lines of its blocks that run sox or
// ffmpeg on NAME.wav.
function readmeTemplates(name) {
  return fs.readFileSync(path.join(repo, name), 'utf8').split('\n')
    .filter((l) => l.startsWith('sox NAME.wav ') || l.startsWith('ffmpeg -i NAME.wav '));
}

export async function pageFixChecks(check, { page, inputs, runNative, expect, scratch }) {
  const input = (name, bytes) => {
    const file = path.join(fs.mkdtempSync(path.join(scratch, 'fix-')), name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const choose = async (file) => {
    await page.$eval('#input', (el) => { el.value = ''; });
    await (await page.$('#input')).uploadFile(file);
    await overviewDone(page);
  };

  await check('each picture sits in a box of its own size; a wider one scrolls inside its box', async () => {
    const found = [];
    for (const [width, height] of [['', ''], ['300', '100'], ['20000', '200']]) {
      await convertThroughPage(page, inputs.chirp, { start: '0', length: '1', width, height });
      const frames = await page.evaluate(() => {
        const room = document.getElementById('pictures').clientWidth;
        return [...document.querySelectorAll('#pictures .picture')].map((frame) => ({
          inside: frame.clientWidth, scrolls: frame.scrollWidth, outer: frame.getBoundingClientRect().width, room,
          picture: frame.querySelector('img, canvas').getBoundingClientRect().width,
          high: frame.clientHeight,
        }));
      });
      const drawn = Number(width || 800);
      found.push(...expect(frames.length === 2, `${frames.length} boxes for width ${drawn}`));
      for (const f of frames) {
        const fits = drawn <= f.room - 2;
        found.push(...expect(f.picture === drawn, `a picture of ${drawn} pixels is shown ${f.picture} wide`));
        found.push(...expect(f.high === Number(height || 200), `a picture ${height || 200} high in a box ${f.high} high`));
        found.push(...expect(fits ? f.inside === drawn : f.outer <= f.room && f.scrolls === drawn,
          `width ${drawn}: a box ${f.inside} wide inside (${f.outer} outside, scrolling ${f.scrolls}) in ${f.room}`));
      }
    }
    return found;
  });

  await check('a refused file: its whole report and one explanation in the overview\'s place, then the result alone',
    async () => {
      const where = () => page.evaluate(() => {
        const shown = [...document.querySelectorAll('.explain')].filter((e) => !e.hidden && e.childElementCount > 0);
        const report = document.querySelector('#overview-message pre.report');
        return {
          explanations: shown.map((e) => (e.closest('#overview-message') ? 'overview' : e.closest('#results') ? 'result' : '?')),
          report: report?.textContent ?? null,
          errText: report ? [...report.querySelectorAll('.err')].map((e) => e.textContent).join('') : null,
          overview: document.getElementById('overview-message').textContent,
        };
      });
      await choose(inputs.pcm24);
      const nat = runNative(inputs.pcm24, ['0', '0', '0', '0']);
      const before = await where();
      await convertThroughPage(page, null, { start: '0', length: '1' });
      const after = await where();
      return [
        ...expect(before.report === shiftJis.decode(nat.bytes), `before converting, the overview shows: ${before.overview}`),
        ...expect(before.errText === shiftJis.decode(nat.stderr), `standard error is marked as: ${before.errText}`),
        ...expect(before.explanations.join() === 'overview', `before converting, explained in: ${before.explanations}`),
        ...expect(after.explanations.join() === 'result', `after converting, explained in: ${after.explanations}`),
        ...expect(after.report === null, `after converting, the overview still shows: ${after.overview}`),
      ];
    });

  await check('the lines that convert a refused file are the README\'s templates with its name, quoted for sh', async () => {
    const stubs = fs.mkdtempSync(path.join(scratch, 'stubs-'));
    for (const tool of ['sox', 'ffmpeg']) {
      fs.writeFileSync(path.join(stubs, tool), '#!/bin/sh\nprintf \'%s\\0\' "${0##*/}" "$@"\n', { mode: 0o755 });
    }
    const english = readmeTemplates('README.md');
    const japanese = readmeTemplates('README.ja.md');
    const templates = await page.evaluate(() => KorvaneExplain.conversionTemplates ?? []);
    const found = [
      ...expect(english.length === 4 && english.join('\n') === templates.join('\n'),
        `README.md's templates [${english}], the page's [${templates}]`),
      ...expect(japanese.join('\n') === english.join('\n'), `README.ja.md's templates [${japanese}]`),
    ];
    // [file name, channels, sample rate, the words the shell must give for it
    // and for the file written, the README's lines used (0: channels kept)]
    const cases = [
      ['plain.wav', 2, 8000, 'plain.wav', 'plain-16bit.wav', 0],
      ['it\'s a "take" $HOME.wav', 2, 8000, 'it\'s a "take" $HOME.wav', 'it\'s a "take" $HOME-16bit.wav', 0],
      ['-mono.WAV', 1, 8000, './-mono.WAV', './-mono-16bit.wav', 0],
      ['録音 6ch.wav', 6, 8000, '録音 6ch.wav', '録音 6ch-16bit.wav', 2],
      ['high.wav', 2, 96000, 'high.wav', 'high-16bit.wav', 0],
      ['at-48k.wav', 2, 48000, 'at-48k.wav', 'at-48k-16bit.wav', 0],
      ['.wav', 1, 8000, '.wav', '.wav-16bit.wav', 0],
    ];
    for (const [name, channels, rate, inWord, outWord, first] of cases) {
      await convertThroughPage(page, input(name, pcm24(channels, rate)), { start: '0', length: '1' });
      const shown = await page.evaluate(() => ({
        lines: [...document.querySelectorAll('#explain pre.command')].map((p) => p.textContent),
        text: document.getElementById('explain').textContent,
      }));
      const wanted = english.slice(first, first + 2);
      found.push(...expect(shown.lines.length === 2, `${name}: lines [${shown.lines}]`));
      for (const [i, line] of shown.lines.entries()) {
        const want = shellArguments(wanted[i] ?? '', stubs)
          .map((w) => (w === 'NAME.wav' ? inWord : w === 'NAME-16bit.wav' ? outWord : w));
        const got = shellArguments(line, stubs);
        found.push(...expect(JSON.stringify(got) === JSON.stringify(want),
          `${name}: \`${line}\` gives ${JSON.stringify(got)}, not ${JSON.stringify(want)}`));
      }
      found.push(...expect(shown.text.includes('cmd'), `${name}: nothing says that Windows' cmd quotes differently`));
      found.push(...expect(shown.text.includes('-ar 48000') === rate > 48000,
        `${name} at ${rate} Hz: the note on ffmpeg above 48 kHz is ${rate > 48000 ? 'missing' : 'shown'}`));
    }
    return found;
  });

  await check('the band\'s label stays inside the overview, also for a START past the end', async () => {
    await choose(inputs.chirp);
    await page.$eval('#navigator', (el) => el.scrollIntoView());
    const found = [];
    for (const [start, length] of [['3', '1'], ['2', '0'], ['1.95', '0.05'], ['1.2', '0.8'], ['0', '0.5'], ['0.5', '1']]) {
      for (const [id, value] of [['start', start], ['length', length]]) {
        await page.$eval(`#${id}`, (el) => { el.value = ''; });
        await page.type(`#${id}`, value);
      }
      const shown = await waitFor(page, (text) => {
        const label = document.querySelector('#overview .band-label');
        if (label.textContent !== text) return null;
        const box = document.getElementById('overview').getBoundingClientRect();
        const at = (e) => { const r = e.getBoundingClientRect(); return [r.left - box.left, r.right - box.left]; };
        return { box: box.width, label: at(label), band: at(label.parentElement) };
      }, `${start} s + ${length} s`, { what: 'the band\'s label' });
      const inside = ([left, right]) => left >= -0.5 && right <= shown.box + 0.5;
      found.push(...expect(inside(shown.label) && inside(shown.band),
        `${start} s + ${length} s: label at ${shown.label}, band at ${shown.band}, the box 0 to ${shown.box}`));
    }
    return found;
  });
}
