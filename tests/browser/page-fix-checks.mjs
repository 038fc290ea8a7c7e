// The browser test's cases of what a new user tripped on in the page: each
// picture's box as wide as the picture, a refused file explained once and
// with its whole report, and the band's label kept inside the overview.
import { convertThroughPage, overviewDone, waitFor } from './harness.mjs';

const shiftJis = new TextDecoder('shift_jis');

export async function pageFixChecks(check, { page, inputs, runNative, expect }) {
  const choose = async (file) => {
    await page.$eval('#input', (el) => { el.value = ''; });
    await (await page.$('#input')).uploadFile(file);
    await overviewDone(page);
  };

  await check('each picture sits in a box of its own width; a wider one scrolls inside its box', async () => {
    const found = [];
    for (const [width, height] of [['', ''], ['300', '100'], ['20000', '200']]) {
      await convertThroughPage(page, inputs.chirp, { start: '0', length: '1', width, height });
      const frames = await page.evaluate(() => {
        const room = document.getElementById('pictures').clientWidth;
        return [...document.querySelectorAll('#pictures .picture')].map((frame) => ({
          inside: frame.clientWidth, scrolls: frame.scrollWidth, outer: frame.getBoundingClientRect().width, room,
          picture: frame.querySelector('img').getBoundingClientRect().width,
        }));
      });
      const drawn = Number(width || 800);
      found.push(...expect(frames.length === 2, `${frames.length} boxes for width ${drawn}`));
      for (const f of frames) {
        const fits = drawn <= f.room - 2;
        found.push(...expect(f.picture === drawn, `a picture of ${drawn} pixels is shown ${f.picture} wide`));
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
