// The page around korvane: takes the file (chosen or dropped) and the
// arguments, has the runner draw the overview and the conversions, and shows
// what each run printed and drew, with the failures explained.
'use strict';

const $ = (id) => document.getElementById(id);
const Overview = KorvaneOverview;
const Runner = KorvaneRunner;

// The height of each strip of the overview, in CSS pixels (drawn at the
// screen's own pixels); a progress bar only for a run that lasts.
const STRIP_HEIGHT_CSS = 48;
const SHOW_PROGRESS_AFTER_MS = 300;

let chosen = null;           // { file } or { folder: NAME }
let overviewToken = 0;       // the overview wanted; older ones are dropped
let filledFor = null;        // the input whose range the fields were given
let finishedRuns = 0;
let overviewUrls = [];
const typed = { start: false, length: false };

const { pictureUrl } = KorvaneResults;
const plainDecimal = (text) => /^\s*(\d+\.?\d*|\.\d+)\s*$/.test(text);

// --- Progress and stopping ----------------------------------------------------

let progressTimer = null;
function startProgress(label) {
  $('cancel').disabled = false;
  document.body.classList.add('busy');
  clearTimeout(progressTimer);
  const bar = $('progress');
  bar.value = 0;
  progressTimer = setTimeout(() => {
    bar.hidden = false;
    $('progress-label').textContent = label;
  }, SHOW_PROGRESS_AFTER_MS);
}
function setProgress(done) {
  $('progress').value = done;
  $('progress').setAttribute('aria-valuenow', String(Math.round(done * 100)));
}
function endProgress() {
  if (Runner.busy()) return;
  clearTimeout(progressTimer);
  $('progress').hidden = true;
  $('progress-label').textContent = '';
  $('cancel').disabled = true;
  document.body.classList.remove('busy');
}

$('cancel').addEventListener('click', () => Runner.cancel());

// --- The overview ---------------------------------------------------------------

function overviewMessage(text, runs = null, facts = null) {
  const box = $('overview-message');
  box.textContent = '';
  if (text) box.append(text);
  if (runs) KorvaneResults.showFailure(box, runs, facts, chosen);
}

function releaseOverview() {
  for (const url of overviewUrls) URL.revokeObjectURL(url);
  overviewUrls = [];
}

// Runs korvane over the whole data of the chosen input: first to learn its
// length in seconds (the duration the program found, as its report gives
// it: to the millisecond), then at the overview's size. A run that fails
// shows the program's texts in place of the overview.
async function drawOverview(width) {
  const token = ++overviewToken;
  const input = chosen;
  const wanted = () => token === overviewToken && input === chosen;
  overviewMessage('全体を読み込んでいます… / reading the whole file…');
  $('overview').setAttribute('aria-busy', 'true');
  startProgress('ファイル全体 / the whole file');
  const answer = async (args) => {
    const result = await Runner.run({ input, args, total: 'file', onProgress: (d) => wanted() && setProgress(d) });
    if (!wanted()) return null;
    // The first run tells the player what korvane made of the file.
    const stopped = result.cancelled || result.failed || result.aborted !== null;
    if (args[1] === '0') KorvanePlayer.know(result.facts, stopped ? null : result.status === 0);
    if (result.cancelled) overviewMessage('中止しました / stopped');
    else if (result.failed) overviewMessage(`実行できませんでした / the run failed: ${result.failed}`);
    else if (result.aborted !== null) overviewMessage(`実行が中断されました / the run was aborted: ${result.aborted}`);
    else if (result.status !== 0) overviewMessage('', result.runs, result.facts);
    else return result;
    return null;
  };
  try {
    const probe = await answer(['0', '0', '0', '0']);
    if (!probe) return;
    const seconds = Number(probe.facts?.duration ?? 0);
    const args = ['0', String(seconds), String(width ?? Overview.deviceWidth()),
      String(Math.round(STRIP_HEIGHT_CSS * (window.devicePixelRatio || 1)))];
    const drawn = await answer(args);
    if (!drawn) return;
    releaseOverview();
    overviewUrls = drawn.pictures.map(pictureUrl);
    Overview.show(overviewUrls, seconds, args.join(' '));
    KorvanePlayhead.overview($('overview'), $('strips'), args.join(' '));
    overviewMessage('');
    $('whole').disabled = false;
    if (filledFor !== input) {
      filledFor = input;
      if (!typed.start) $('start').value = '0';
      if (!typed.length) $('length').value = String(seconds);
    }
    bandFromFields();
  } finally {
    if (wanted()) $('overview').removeAttribute('aria-busy');
    endProgress();
  }
}

Overview.on({
  select(start, length) {
    $('start').value = start;
    $('length').value = length;
    for (const id of ['start', 'length']) $(`${id}-error`).hidden = true;
  },
  convert: () => $('convert').click(),
  resize(width) {
    clearTimeout(drawOverview.later);
    if (width !== null) drawOverview.later = setTimeout(() => { if (chosen) drawOverview(width); }, 250);
  },
});

// Typing a plain decimal number in START and LENGTH moves the band; anything
// else hides it (the program reads it as it reads it).
function bandFromFields() {
  const [start, length] = [$('start').value, $('length').value];
  Overview.select(plainDecimal(start) && plainDecimal(length) ? { start: Number(start), length: Number(length) } : null);
}

for (const id of ['start', 'length', 'width', 'height']) {
  $(id).addEventListener('input', () => {
    if (id in typed) typed[id] = true;
    $(id === 'width' || id === 'height' ? 'size-error' : `${id}-error`).hidden = true;
    bandFromFields();
  });
}

$('whole').addEventListener('click', () => {
  const seconds = Overview.duration();
  Overview.select({ start: 0, length: seconds });
  $('start').value = '0';
  $('length').value = Overview.secondsText(seconds);
});

// --- The input ----------------------------------------------------------------

function choose(input) {
  Runner.cancel();
  // A range typed for an earlier file gives way to the new file's; one
  // typed before any file was chosen, or while the overview is drawn, stays.
  if (chosen !== null) typed.start = typed.length = false;
  chosen = input;
  KorvanePlayer.choose(input.file ?? null);
  filledFor = null;
  clearTimeout(drawOverview.later);  // a redraw of the file before
  releaseOverview();
  Overview.clear();
  $('whole').disabled = true;
  KorvaneResults.clear();
  $('convert').disabled = false;
  $('state').textContent = input.file ? input.file.name : input.folder;
  drawOverview();
}

$('input').addEventListener('change', () => {
  if ($('input').files.length > 0) choose({ file: $('input').files[0] });
});

// A file or a folder dropped anywhere on the page is taken as if chosen.
const drop = $('drop');
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) drop.classList.remove('over');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const transfer = event.dataTransfer;
  if (!transfer || transfer.files.length === 0) return;
  const item = transfer.items && transfer.items[0];
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  if (entry && entry.isDirectory) {
    $('input').value = '';
    choose({ folder: entry.name });
  } else {
    // The input shows the dropped file's name where the browser lets a
    // script set it; the page keeps the file either way.
    try {
      $('input').files = transfer.files;
    } catch {
      $('input').value = '';
    }
    choose({ file: transfer.files[0] });
  }
});

// --- The conversion -------------------------------------------------------------

// The fields as the command line carries them, or null after showing what
// is missing beside the field: START and LENGTH, and both or neither of
// WIDTH and HEIGHT. What is typed otherwise reaches the program as typed.
function commandArguments() {
  const value = (id) => $(id).value;
  const missing = ['start', 'length'].filter((id) => value(id) === '');
  for (const id of ['start', 'length']) $(`${id}-error`).hidden = !missing.includes(id);
  const halfSize = (value('width') === '') !== (value('height') === '');
  $('size-error').hidden = !halfSize;
  if (missing.length > 0 || halfSize) {
    $(missing.length > 0 ? missing[0] : value('width') === '' ? 'width' : 'height').focus();
    return null;
  }
  const args = [value('start'), value('length')];
  if (value('width') !== '') args.push(value('width'), value('height'));
  return args;
}

$('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  if ($('convert').disabled) return;
  if (!chosen) {
    $('state').textContent = 'WAVE ファイルを選んでください / choose a WAVE file';
    $('input').focus();
    return;
  }
  const args = commandArguments();
  if (!args) return;
  KorvaneResults.clear();
  $('convert').disabled = true;
  $('state').textContent = `変換中… / converting… (${chosen.file ? chosen.file.name : chosen.folder})`;
  startProgress('変換 / converting');
  const input = chosen;
  const result = await Runner.run({ input, args, total: 'range', onProgress: setProgress });
  endProgress();
  if (input !== chosen) return;
  $('convert').disabled = false;
  if (result.cancelled) {
    $('state').textContent = '中止しました / stopped';
    return;
  }
  if (result.failed) {
    $('status').textContent = '失敗 / failed';
    $('state').textContent = `実行できませんでした / the run failed: ${result.failed}`;
  } else {
    KorvaneResults.showReport(result.runs, result.facts, input);
    if (result.aborted !== null) {
      $('status').textContent = '中断 / aborted';
      $('state').textContent = `実行が中断されました / the run was aborted: ${result.aborted}`;
    } else {
      $('status').textContent = String(result.status);
      $('state').textContent = result.status === 0
        ? `変換しました / converted (${(result.milliseconds / 1000).toFixed(2)} s)`
        : '変換できませんでした / not converted';
      const shown = result.pictures.map((p) => ({ frame: KorvaneResults.showPicture(p), width: p.width }))
        .filter((p) => p.frame !== null);
      zoomWithin(shown, args);
    }
  }
  // For scripts that time the page: the run's own time, the size its memory
  // grew to (a WebAssembly memory only grows), and its reads of the file.
  Object.assign($('status').dataset, {
    milliseconds: String(result.milliseconds ?? ''),
    setupMs: String(result.setupMilliseconds ?? ''),
    memoryBytes: String(result.memoryBytes ?? ''),
    readMs: String(result.reads?.requestMs ?? ''),
    copyMs: String(result.reads?.copyMs ?? ''),
    requests: String(result.reads?.requests ?? ''),
  });
  finishedRuns += 1;
  $('status').dataset.run = String(finishedRuns);
});

// After a conversion of a range given in plain seconds, dragging across its
// pictures chooses within it (the range as drawn: cut at the file's end).
function zoomWithin(shown, args) {
  const duration = Overview.duration();
  const plain = plainDecimal(args[0]) && plainDecimal(args[1]);
  KorvanePlayhead.pictures(plain ? shown : [], args);
  if (shown.length === 0 || duration <= 0 || !plain) return;
  const start = Number(args[0]);
  const length = Math.min(Number(args[1]), duration - start);
  if (!(length > 0)) return;
  Overview.zoomOn(shown.map((p) => p.frame), start, length);
  $('zoom-hint').hidden = false;
}

Runner.prepare();
