// The browser test's cases of the page as a navigator: the overview's
// pictures against the Linux build, choosing a range by dragging (mouse,
// touch, within a range's pictures) and from the keyboard, the fields the
// page refuses, progress and stopping a run, a folder dropped, and the
// failure texts explained.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { blobBytes, overviewDone, waitFor } from './harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export async function navigatorChecks(check, { browserName, page, inputs, runNative, convert, differences, sameAsNative,
  expect, skip, shownResult }) {
  // Chooses `file` and waits for its overview; returns its arguments, its
  // length in seconds and where its strips lie on the screen.
  async function choose(file) {
    await page.$eval('#input', (el) => { el.value = ''; });
    await page.$eval('#overview', (el) => { delete el.dataset.args; });
    await (await page.$('#input')).uploadFile(file);
    await waitFor(page, () => document.getElementById('overview').dataset.args, undefined,
      { interval: 10, what: 'the overview' });
    await overviewDone(page);
    await page.$eval('#navigator', (el) => el.scrollIntoView());
    const args = await page.$eval('#overview', (el) => el.dataset.args ?? '');
    const box = await (await page.$('#strips')).boundingBox();
    return { args, seconds: Number(args.split(' ')[1]), width: Number(args.split(' ')[2]), box };
  }
  const fields = () => page.evaluate(() => ({
    start: document.getElementById('start').value, length: document.getElementById('length').value,
  }));
  const runCount = () => page.$eval('#status', (el) => Number(el.dataset.run ?? 0));
  // The fields against the stretch between two places across a picture of
  // `pixels` pixels spanning `from` + `seconds`: within one pixel's time.
  function near(got, from, seconds, pixels, x0, x1) {
    const perPixel = seconds / pixels;
    const want = { start: from + x0 * perPixel, length: (x1 - x0) * perPixel };
    const off = Math.max(Math.abs(Number(got.start) - want.start), Math.abs(Number(got.length) - want.length));
    return expect(off <= perPixel + 0.001, `fields ${JSON.stringify(got)}, dragged ${JSON.stringify(want)}`);
  }
  // Converts with the fields as they stand, against the Linux build.
  const convertFields = async (file) => sameAsNative(file, await fields())();

  await check('the overview is korvane\'s own pictures of the whole file, as the Linux build draws them', async () => {
    const found = [];
    for (const [file, names] of [[inputs.chirp, 'leftWave.bmp,rightWave.bmp'], [inputs.mono, 'monoWave.bmp']]) {
      const { args } = await choose(file);
      const strips = await page.$$eval('#overview img', (imgs) => imgs.map((i) => i.src));
      const nat = runNative(file, args.split(' '));
      found.push(...expect(Object.keys(nat.pictures).join() === names, `native pictures ${Object.keys(nat.pictures)}`));
      found.push(...expect(strips.length === Object.keys(nat.pictures).length, `${strips.length} strips for ${args}`));
      for (const [i, bytes] of Object.values(nat.pictures).entries()) {
        const shown = strips[i] && await blobBytes(page, strips[i]);
        found.push(...expect(shown && shown.equals(bytes), `strip ${i} of ${path.basename(file)} (${args}) differs`));
      }
      found.push(...expect(/^0 [0-9.]+ [1-9][0-9]* [1-9][0-9]*$/.test(args), `data-args "${args}"`));
      const filled = await fields();
      found.push(...expect(filled.start === '0' && filled.length === args.split(' ')[1],
        `fields after the overview: ${JSON.stringify(filled)}`));
    }
    return found;
  });

  await check('a file named like the duration line (時間=3.wav, 時間=0.5.wav) is drawn as under a plain name',
    async () => {
      const found = [];
      const plain = await choose(inputs.ten);
      const plainStrips = await page.$$eval('#overview img', (imgs) => imgs.map((i) => i.src));
      const plainBytes = await blobBytes(page, plainStrips[0]);
      for (const file of inputs.namedAsDuration) {
        const named = await choose(file);
        const strip = await page.$eval('#overview img', (i) => i.src);
        const filled = await fields();
        found.push(...expect(named.args === plain.args, `${path.basename(file)}: overview "${named.args}", plain "${plain.args}"`));
        found.push(...expect((await blobBytes(page, strip)).equals(plainBytes), `${path.basename(file)}: the strip differs`));
        found.push(...expect(filled.length === '10', `${path.basename(file)}: LENGTH ${filled.length}`));
      }
      return [...found, ...expect(plain.args.split(' ')[1] === '10', `the plain file's overview: ${plain.args}`)];
    });

  await check('at a pixel ratio of 2 the overview is drawn at the screen\'s own pixels', async () => {
    const found = [];
    try {
      await page.setViewport({ width: 1000, height: 900, deviceScaleFactor: 2 });
      const { args, box } = await choose(inputs.chirp);
      const [, , width, height] = args.split(' ').map(Number);
      found.push(...expect(width === Math.round(box.width * 2) && height === 96,
        `overview "${args}" over a box ${box.width} CSS pixels wide`));
      const strips = await page.$$eval('#overview img', (imgs) => imgs.map((i) => i.src));
      const nat = runNative(inputs.chirp, args.split(' '));
      for (const [i, bytes] of Object.values(nat.pictures).entries()) {
        found.push(...expect((await blobBytes(page, strips[i])).equals(bytes), `strip ${i} differs from the native one`));
      }
    } finally {
      await page.setViewport({ width: 1000, height: 900, deviceScaleFactor: 1 });
    }
    return found;
  });

  await check('the overview is drawn again at the width its box settles at, not for a box hidden or resized and back',
    async () => {
      const found = [];
      const { args } = await choose(inputs.chirp);
      const argsNow = () => page.$eval('#overview', (el) => el.dataset.args ?? '');
      const boxWidth = () => page.$eval('#strips', (el) => Math.round(el.getBoundingClientRect().width * devicePixelRatio));
      // Past the page's wait of 250 ms, and any overview it started then.
      const settle = async () => {
        await new Promise((resolve) => setTimeout(resolve, 400));
        await overviewDone(page);
      };
      const redrawn = async (width) => {
        await waitFor(page, (w) => document.getElementById('overview').dataset.args?.split(' ')[2] === String(w),
          width, { timeout: 30000, what: `the overview at ${width} pixels` });
        await overviewDone(page);
      };
      try {
        // Narrower, then back: drawn again each time at the box's width.
        await page.setViewport({ width: 700, height: 900 });
        const narrow = await boxWidth();
        await redrawn(narrow);
        found.push(...expect(narrow < Number(args.split(' ')[2]), `the box did not narrow: ${narrow}`));
        await page.setViewport({ width: 1000, height: 900 });
        await redrawn(Number(args.split(' ')[2]));
        found.push(...expect(await argsNow() === args, `back at 1000 pixels: "${await argsNow()}", first "${args}"`));
        // Hidden a moment, or narrowed and widened again before the redraw
        // is due: the overview stays as drawn.
        await page.setViewport({ width: 800, height: 900 });
        await new Promise((resolve) => setTimeout(resolve, 50));
        await page.setViewport({ width: 1000, height: 900 });
        await settle();
        found.push(...expect(await argsNow() === args, `after a resize and back: "${await argsNow()}"`));
        await page.$eval('#navigator', (el) => { el.style.display = 'none'; });
        await new Promise((resolve) => setTimeout(resolve, 50));
        await page.$eval('#navigator', (el) => { el.style.display = ''; });
        await settle();
        found.push(...expect(await argsNow() === args, `after the box was hidden a moment: "${await argsNow()}"`));
      } finally {
        await page.setViewport({ width: 1000, height: 900 });
        await page.$eval('#navigator', (el) => { el.style.display = ''; });
      }
      return found;
    });

  await check('a mouse drag across the overview sets START and LENGTH; the band moves, its end drags; converting draws it', async () => {
    const { seconds, box } = await choose(inputs.long);
    const [x0, x1] = [0.3 * box.width, 0.45 * box.width];
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + x0, y);
    await page.mouse.down();
    await page.mouse.move(box.x + (x0 + x1) / 2, y, { steps: 4 });
    await page.mouse.move(box.x + x1, y, { steps: 4 });
    await page.mouse.up();
    const band = await page.$eval('#overview .band', (b) => ({ hidden: b.hidden, label: b.textContent }));
    const found = [...near(await fields(), 0, seconds, box.width, x0, x1), ...expect(!band.hidden, 'no band is shown')];
    // The band taken by its middle and moved, then its end dragged.
    const drag = async (from, to) => {
      await page.mouse.move(box.x + from, y);
      await page.mouse.down();
      await page.mouse.move(box.x + to, y, { steps: 4 });
      await page.mouse.up();
    };
    await drag((x0 + x1) / 2, (x0 + x1) / 2 + 100);
    found.push(...near(await fields(), 0, seconds, box.width, x0 + 100, x1 + 100));
    await drag(x1 + 100, x1 + 150);
    found.push(...near(await fields(), 0, seconds, box.width, x0 + 100, x1 + 150));
    return [...found, ...await convertFields(inputs.long)];
  });

  await check('a band dragged by its middle past either end stops at that end, its length kept', async () => {
    const { box } = await choose(inputs.ten);
    const typeField = async (id, text) => {
      await page.$eval(`#${id}`, (el) => { el.value = ''; });
      await page.type(`#${id}`, text);
    };
    await typeField('start', '4');
    await typeField('length', '1.5');
    const y = box.y + box.height / 2;
    const middle = () => box.x + (4.75 / 10) * box.width;
    const drag = async (from, to) => {
      await page.mouse.move(from, y);
      await page.mouse.down();
      await page.mouse.move(to, y, { steps: 6 });
      await page.mouse.up();
    };
    // Past the strips' edges, within the window (a pointer cannot leave it).
    const viewport = page.viewport();
    await drag(middle(), Math.min(viewport.width - 2, box.x + box.width + 200));
    const right = await fields();
    await drag(box.x + (9.25 / 10) * box.width, Math.max(2, box.x - 200));
    const left = await fields();
    return [
      ...expect(right.start === '8.5' && right.length === '1.5', `past the right end: ${JSON.stringify(right)}`),
      ...expect(left.start === '0' && left.length === '1.5', `past the left end: ${JSON.stringify(left)}`),
    ];
  });

  await check('a touch drag across the overview, then a second drag within the range\'s pictures', async () => {
    const { seconds, box } = await choose(inputs.long);
    const [x0, x1] = [0.6 * box.width, 0.7 * box.width];
    const y = box.y + box.height / 2;
    await page.touchscreen.touchStart(box.x + x0, y);
    await page.touchscreen.touchMove(box.x + (x0 + x1) / 2, y);
    await page.touchscreen.touchMove(box.x + x1, y);
    await page.touchscreen.touchEnd();
    const first = await fields();
    const found = [...near(first, 0, seconds, box.width, x0, x1), ...await convertFields(inputs.long)];
    // Within the 800-pixel pictures of that stretch, a tenth of it.
    await page.$eval('#pictures canvas', (el) => el.scrollIntoView());
    const picture = await (await page.$('#pictures canvas')).boundingBox();
    const span = Math.min(Number(first.length), seconds - Number(first.start));
    await page.mouse.move(picture.x + 200, picture.y + 50);
    await page.mouse.down();
    await page.mouse.move(picture.x + 280, picture.y + 60, { steps: 5 });
    await page.mouse.up();
    found.push(...near(await fields(), Number(first.start), span, picture.width, 200, 280));
    found.push(...await convertFields(inputs.long));
    return found;
  });

  await check('the keyboard moves the band and changes its length; Enter converts', async () => {
    await choose(inputs.long);
    await page.focus('#start');
    await page.$eval('#start', (el) => { el.value = ''; });
    await page.type('#start', '10');
    await page.$eval('#length', (el) => { el.value = ''; });
    await page.type('#length', '5');
    await page.focus('#overview');
    const found = [];
    const steps = [
      [['ArrowRight'], '10.5', '5'], [['ArrowRight'], '11', '5'], [['ArrowLeft'], '10.5', '5'],
      [['Shift', 'ArrowRight'], '10.5', '5.5'], [['Shift', 'ArrowLeft'], '10.5', '4.95'],
      [['End'], '55.05', '4.95'], [['Home'], '0', '4.95'],
    ];
    for (const [keys, start, length] of steps) {
      for (const key of keys) await page.keyboard.down(key);
      for (const key of [...keys].reverse()) await page.keyboard.up(key);
      const got = await fields();
      found.push(...expect(got.start === start && got.length === length,
        `after ${keys.join('+')}: ${JSON.stringify(got)}, not ${start} + ${length}`));
    }
    const band = await page.$eval('#overview .band', (b) => ({ hidden: b.hidden, left: b.style.left }));
    found.push(...expect(!band.hidden && parseFloat(band.left) === 0, `band ${JSON.stringify(band)}`));
    const before = await runCount();
    await page.keyboard.press('Enter');
    await waitFor(page, (n) => Number(document.getElementById('status').dataset.run) > n, before,
      { what: 'the run to end' });
    const nat = runNative(inputs.long, ['0', '4.95']);
    const shown = await shownResult();
    found.push(...expect(shown.status === nat.status && shown.report.endsWith('[long.wav] を変換しました.\n'),
      `Enter gave ${shown.status}: ${shown.report.slice(-60)}`));
    return found;
  });

  await check('typed seconds move the band, other text hides it; typing while the overview is drawn stays; Whole file',
    async () => {
      const found = [];
      const band = () => page.$eval('#overview .band',
        (b) => ({ hidden: b.hidden, left: b.style.left, width: b.style.width }));
      const typeField = async (id, text) => {
        await page.$eval(`#${id}`, (el) => { el.value = ''; });
        await page.type(`#${id}`, text);
      };
      await choose(inputs.long);
      await typeField('start', '30');
      await typeField('length', '15');
      const shown = await band();
      found.push(...expect(!shown.hidden && shown.left === '50%' && shown.width === '25%', `band ${JSON.stringify(shown)}`));
      await typeField('start', '1.5s');
      found.push(...expect((await band()).hidden, 'the band stays for "1.5s"'));
      // A file whose overview takes seconds: what is typed meanwhile stays.
      await page.$eval('#input', (el) => { el.value = ''; });
      await (await page.$('#input')).uploadFile(inputs.silence);
      await typeField('start', '7');
      await typeField('length', '3');
      const busy = await page.$eval('#overview', (el) => el.getAttribute('aria-busy'));
      await overviewDone(page);
      const after = await fields();
      found.push(...expect(busy === 'true' && after.start === '7' && after.length === '3',
        `typed while the overview was ${busy === 'true' ? '' : 'not '}drawn: ${JSON.stringify(after)}`));
      await page.click('#whole');
      const whole = await fields();
      const seconds = (await page.$eval('#overview', (el) => el.dataset.args)).split(' ')[1];
      found.push(...expect(whole.start === '0' && whole.length === seconds, `Whole file: ${JSON.stringify(whole)}`));
      return found;
    });

  await check('an empty START or LENGTH, or a width without a height, is refused beside the field; nothing runs',
    async () => {
      await choose(inputs.chirp);
      const found = [];
      const cases = [
        [{ start: '', length: '1' }, 'start-error'],
        [{ start: '0', length: '' }, 'length-error'],
        [{ start: '0', length: '1', width: '400', height: '' }, 'size-error'],
        [{ start: '0', length: '1', width: '', height: '100' }, 'size-error'],
      ];
      for (const [values, shownId] of cases) {
        for (const id of ['start', 'length', 'width', 'height']) {
          await page.$eval(`#${id}`, (el, v) => { el.value = v; }, values[id] ?? '');
        }
        const before = await runCount();
        await page.click('#convert');
        await new Promise((r) => setTimeout(r, 300));
        const state = await page.evaluate((id) => ({
          message: document.getElementById(id).hidden ? '' : document.getElementById(id).textContent,
          runs: Number(document.getElementById('status').dataset.run ?? 0),
          running: !document.getElementById('cancel').disabled,
        }), shownId);
        found.push(...expect(/[ぁ-ん]/.test(state.message) && /[A-Z]{4}/.test(state.message),
          `${JSON.stringify(values)}: no message in both languages beside the field ("${state.message}")`));
        found.push(...expect(state.runs === before && !state.running, `${JSON.stringify(values)} ran the program`));
      }
      return found;
    });

  await check('progress is shown while a large file is read, and stopping ends the run; then the example converts',
    async () => {
      await page.$eval('#input', (el) => { el.value = ''; });
      await (await page.$('#input')).uploadFile(inputs.silence);
      const seen = [];
      const deadline = Date.now() + 60000;
      while (seen.length < 3 && Date.now() < deadline) {
        const now = await page.$eval('#progress', (p) => (p.hidden ? null : p.value));
        if (now !== null && now > 0 && now < 1 && !seen.includes(now)) seen.push(now);
        await new Promise((r) => setTimeout(r, 100));
      }
      await page.click('#cancel');
      const after = await page.evaluate(() => ({
        message: document.getElementById('overview-message').textContent,
        strips: document.querySelectorAll('#overview img').length,
        args: document.getElementById('overview').dataset.args ?? '',
        progress: document.getElementById('progress').hidden,
        cancel: document.getElementById('cancel').disabled,
      }));
      return [
        ...expect(seen.length === 3, `progress values seen: ${seen}`),
        ...expect(after.message.includes('stopped') && after.strips === 0 && after.args === '',
          `after stopping: ${JSON.stringify(after)}`),
        ...expect(after.progress && after.cancel, 'progress or the stop button is still shown'),
        ...await sameAsNative(inputs.chirp, { start: '0.5', length: '1.1' })(),
      ];
    });

  await check('Stop while a conversion waits behind the overview leaves the page ready', async () => {
    await page.$eval('#input', (el) => { el.value = ''; });
    await (await page.$('#input')).uploadFile(inputs.silence);
    for (const [id, value] of [['start', '0'], ['length', '1']]) {
      await page.$eval(`#${id}`, (el) => { el.value = ''; });
      await page.type(`#${id}`, value);
    }
    const busy = await page.$eval('#overview', (el) => el.getAttribute('aria-busy'));
    await page.click('#convert');
    const waiting = await page.evaluate(() => ({
      convert: document.getElementById('convert').disabled, state: document.getElementById('state').textContent,
    }));
    await page.click('#cancel');
    await overviewDone(page);
    const after = await page.evaluate(() => ({
      convert: document.getElementById('convert').disabled,
      cancel: document.getElementById('cancel').disabled,
      state: document.getElementById('state').textContent,
    }));
    return [
      ...expect(busy === 'true' && waiting.convert && waiting.state.includes('converting'),
        `the conversion did not wait behind the overview: busy ${busy}, ${JSON.stringify(waiting)}`),
      ...expect(!after.convert && after.cancel && after.state.includes('stopped'), `after Stop: ${JSON.stringify(after)}`),
      ...await sameAsNative(inputs.chirp, { start: '0.5', length: '1.1' })(),
    ];
  });

  await check('a "data" chunk of 2 GiB is explained with what limits it, from the size the program found', async () => {
    await page.$eval('#input', (el) => { el.value = ''; });
    await (await page.$('#input')).uploadFile(inputs.twoGib);
    const explained = await waitFor(page, () => document.querySelector('#overview-message .explain')?.textContent,
      undefined, { what: 'the explanation' });
    return expect(explained.includes('2 GiB') && explained.includes('trim 0 3:00:00'),
      `the overview's explanation: ${explained}`);
  });

  await check('a folder dropped on the page: the program\'s own answer, as the Linux build gives it', async () => {
    // Only the DevTools protocol drops a real folder on a page; WebDriver
    // BiDi has no such drag.
    if (browserName !== 'chromium') return skip('no drag of a folder from the disk over WebDriver BiDi');
    const cdp = await page.createCDPSession();
    const dropFolder = async () => {
      await page.$eval('#drop', (el) => el.scrollIntoView());
      const box = await (await page.$('#drop')).boundingBox();
      for (const type of ['dragEnter', 'dragOver', 'drop']) {
        await cdp.send('Input.dispatchDragEvent', {
          type, x: box.x + 20, y: box.y + 20, data: { items: [], files: [inputs.folder], dragOperationsMask: 1 },
        });
      }
    };
    // The overview's place tells the failure until the conversion does.
    let overview = '';
    const web = await convert(null, { start: '0', length: '1' }, async () => {
      await dropFolder();
      await overviewDone(page);
      overview = await page.$eval('#overview-message', (el) => el.textContent);
    });
    const nat = runNative(inputs.folder, ['0', '1']);
    const natErr = new TextDecoder('shift_jis').decode(nat.stderr);
    await cdp.detach();
    return [
      ...differences(web, nat),
      ...expect(nat.status === '-1', `native status ${nat.status}`),
      ...expect(overview.includes(natErr.trim()), `before converting, the overview shows "${overview}", not "${natErr}"`),
    ];
  });

  await check('every failure text of the README is explained, with the README\'s conversion lines', async () => {
    const readme = fs.readFileSync(path.join(repo, 'README.md'), 'utf8');
    const table = readme.slice(readme.indexOf('| text | meaning |'));
    const rows = table.slice(0, table.indexOf('\n\n')).split('\n').slice(2);
    const documented = new Set(rows.flatMap((row) => [...row.split(' | ')[0].matchAll(/`([^`]+)`/g)].map((m) => m[1])));
    const page_ = await page.evaluate(() => ({ texts: KorvaneExplain.texts, lines: KorvaneExplain.conversionTemplates }));
    const explained = new Set(page_.texts);
    return [
      ...expect(documented.size > 10, `only ${documented.size} texts found in the README's table`),
      ...[...documented].filter((t) => !explained.has(t)).map((t) => `not explained: "${t}"`),
      ...[...explained].filter((t) => !documented.has(t)).map((t) => `explained, but not in the README: "${t}"`),
      ...page_.lines.filter((l) => !readme.includes(`\n${l}\n`)).map((l) => `not a line of the README: ${l}`),
    ];
  });
}
