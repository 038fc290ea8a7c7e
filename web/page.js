// The page around korvane: takes the file and the arguments, hands them to
// the worker that runs the program, and shows what the run printed and drew.
'use strict';

let worker = null;
const shiftJis = new TextDecoder('shift_jis');
const $ = (id) => document.getElementById(id);

let runId = 0;
let finishedRuns = 0;
let reportBytes = null;
let objectUrls = [];

// The arguments as typed, as the command line would carry them: START and
// LENGTH always; WIDTH and HEIGHT each when filled in. With only one of them
// the program is given four arguments, and answers with its usage text.
function commandArguments() {
  const args = [$('start').value, $('length').value];
  for (const id of ['width', 'height']) {
    if ($(id).value !== '') args.push($(id).value);
  }
  return args;
}

function clearResults() {
  for (const url of objectUrls) URL.revokeObjectURL(url);
  objectUrls = [];
  reportBytes = null;
  $('status').textContent = '';
  $('report').textContent = '';
  $('pictures').textContent = '';
  $('save-report').disabled = true;
}

function showReport(runs) {
  const report = $('report');
  let total = 0;
  for (const run of runs) {
    total += run.bytes.length;
    const text = shiftJis.decode(run.bytes);
    if (run.stream === 'err') {
      const span = document.createElement('span');
      span.className = 'err';
      span.textContent = text;
      report.append(span);
    } else {
      report.append(text);
    }
  }
  reportBytes = new Uint8Array(total);
  let at = 0;
  for (const run of runs) {
    reportBytes.set(run.bytes, at);
    at += run.bytes.length;
  }
  $('save-report').disabled = false;
}

function showPicture(picture) {
  const url = URL.createObjectURL(new Blob([picture.bytes], { type: 'image/bmp' }));
  objectUrls.push(url);
  const figure = document.createElement('figure');
  const caption = document.createElement('figcaption');
  const link = document.createElement('a');
  link.href = url;
  link.download = picture.name;
  link.textContent = picture.name;
  const { width, height } = pictureSize(picture.bytes);
  caption.append(link, ` (${width} × ${height}, ${picture.bytes.length} バイト / bytes)`);
  figure.append(caption);
  // A picture without pixels has nothing to show; its file is still there.
  if (width > 0 && height > 0) {
    const frame = document.createElement('div');
    frame.className = 'picture';
    const img = document.createElement('img');
    img.src = url;
    img.alt = picture.name;
    frame.append(img);
    figure.append(frame);
  }
  $('pictures').append(figure);
}

// The width and height in the picture's own header (bytes 18 and 22).
function pictureSize(bytes) {
  if (bytes.length < 26) return { width: 0, height: 0 };
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getInt32(18, true), height: view.getInt32(22, true) };
}

function onResult(event) {
  const result = event.data;
  if (result.id !== runId) return;
  showReport(result.runs);
  if (result.aborted !== null) {
    $('status').textContent = '中断 / aborted';
    $('state').textContent = `実行が中断されました / the run was aborted: ${result.aborted}`;
  } else {
    $('status').textContent = String(result.status);
    $('state').textContent = result.status === 0
      ? `変換しました / converted (${(result.milliseconds / 1000).toFixed(2)} s)`
      : '変換できませんでした / not converted';
    for (const picture of result.pictures) showPicture(picture);
  }
  // For scripts that time the page: the run's own time, and the size its
  // memory grew to (a WebAssembly memory only grows).
  $('status').dataset.milliseconds = String(result.milliseconds ?? '');
  $('status').dataset.memoryBytes = String(result.memoryBytes ?? '');
  finishedRuns += 1;
  $('status').dataset.run = String(finishedRuns);
  $('convert').disabled = false;
  document.body.classList.remove('busy');
}

// The worker, started with the page so that the program is ready (and the
// page works offline) once it has loaded. A worker that failed during a run
// is replaced for the next one; one that failed to start is not retried.
function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = onResult;
  worker.onerror = (event) => {
    const running = $('convert').disabled;
    $('state').textContent = `エラー / error: ${event.message}`;
    $('convert').disabled = false;
    document.body.classList.remove('busy');
    if (running) {
      worker.terminate();
      startWorker();
    }
  };
}
startWorker();

$('form').addEventListener('submit', (event) => {
  event.preventDefault();
  const file = $('input').files[0];
  if (!file) {
    $('state').textContent = 'WAVE ファイルを選んでください / choose a WAVE file';
    $('input').focus();
    return;
  }
  clearResults();
  runId += 1;
  $('convert').disabled = true;
  document.body.classList.add('busy');
  $('state').textContent = `変換中… / converting… (${file.name})`;
  worker.postMessage({ id: runId, file, args: commandArguments() });
});

$('save-report').addEventListener('click', () => {
  if (!reportBytes) return;
  const url = URL.createObjectURL(new Blob([reportBytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = 'korvane-output.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

// A file dropped anywhere on the page is taken as if it had been chosen.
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
  if (event.dataTransfer && event.dataTransfer.files.length > 0) {
    $('input').files = event.dataTransfer.files;
    $('state').textContent = event.dataTransfer.files[0].name;
  }
});
