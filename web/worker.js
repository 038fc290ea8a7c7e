// korvane's worker: runs the program away from the page, so that the page
// stays responsive while a long recording is read. The worker's script is
// korvane.js (which defines createKorvane) followed by this file, started by
// the page from a blob: URL; the page then hands it the compiled module.
//
// Each run gets a fresh instance of the module and calls its main once. The
// user's file is mounted read-only where it lies (WORKERFS, with reads of
// its own below); the program runs in an in-memory folder, where it finds
// its input under the file's own name and writes its pictures.
//
// Messages from the page:
//   { type: 'module', module }   the compiled korvane.wasm, once
//   { type: 'run', id, input, args, total }
//       input: { file } or { folder: NAME }; total: how the progress is
//       measured, 'file' (every byte of it) or 'range' (the bytes of the
//       range in args, worked out from the byte rate the program found)
// Messages to the page:
//   { type: 'progress', id, done }            a fraction, 0 to 1
//   { type: 'result', id, status, aborted, runs, pictures, facts, ... }
//       runs: the console texts, { stream: 'out' or 'err', bytes };
//       pictures: { name, blob, bytes (the blob's), width, height }, as written;
//       facts: what the program found of the sound, as numbers, or null:
//       { channels, bitsPerSample, sampleRate, byteRate, blockAlign,
//       dataSize, duration } (each null when not found; duration is the
//       report's text, to the millisecond)
'use strict';

// The names korvane gives its pictures. The input is made visible in the
// working folder by a link to the mounted file; an input of one of these
// names is copied there instead, so that a picture of its name replaces it
// as on a disk, where a link would lead the write into the read-only mount.
const PICTURE_NAMES = ['monoWave.bmp', 'leftWave.bmp', 'rightWave.bmp'];
const INPUT_DIR = '/input';
const WORK_DIR = '/work';
const O_ACCMODE = 3;
const EIO = 29;
const PROGRESS_EVERY_MS = 100;

let compiled = null;

// The console texts, as runs of bytes from one stream: stdout and stderr in
// the order the program wrote them, as one pipe would hold them.
function byteCollector() {
  const runs = [];
  const take = (stream) => (byte) => {
    if (byte === null || byte === undefined) return;
    let last = runs[runs.length - 1];
    if (!last || last.stream !== stream) {
      last = { stream, bytes: [] };
      runs.push(last);
    }
    last.bytes.push(byte & 0xff);
  };
  return { runs, out: take('out'), err: take('err') };
}

// Reads of the user's file. Each request to the browser costs far more
// than the bytes it brings, so a read brings more than it is asked for:
// where the program reads on from where its last read ended, as it does
// through the frames of its range, a request brings as many bytes as the
// program has read in a row so far (up to WINDOW_BYTES), and the reads that
// follow are served from them; any other read brings EXTRA_BYTES more, which
// hold the chunk headers that follow the program's first reads and the
// small read that refills the C library's buffer after a large one. At most
// one window is held. A file the browser can no longer read (removed or
// changed since it was chosen) gives the program a read error, which it
// reports as it would any other.
//
// A file's first bytes (its headers) are kept for the worker's later runs
// on the same file, as the overview's runs and the conversions after them
// all begin there: a chosen file is a snapshot, whose bytes do not change
// (the browser refuses to read one that changed on the disk).
const WINDOW_BYTES = 16 * 1024 * 1024;
const EXTRA_BYTES = 64 * 1024;
const firstBytes = new WeakMap();

function fileReads(workerfs, FS, onRead) {
  const reader = new FileReaderSync();
  const stats = { requests: 0, requestMs: 0, copyMs: 0, delivered: 0 };
  let at = 0;
  let held = new Uint8Array(0);
  let nextRead = -1;
  let streak = 0;
  workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
    const size = stream.node.size;
    if (position >= size) return 0;
    const end = Math.min(size, position + length);
    streak = position === nextRead ? streak + length : 0;
    const holds = () => position >= at && end <= at + held.length;
    const kept = firstBytes.get(stream.node.contents);
    if (!holds() && kept && end <= kept.length) {
      at = 0;
      held = kept;
    }
    if (!holds()) {
      const want = streak > 0 ? Math.max(length, Math.min(WINDOW_BYTES, streak)) : length + EXTRA_BYTES;
      const started = performance.now();
      at = position;
      held = new Uint8Array(0);
      try {
        held = new Uint8Array(reader.readAsArrayBuffer(
          stream.node.contents.slice(position, Math.min(size, position + want))));
      } catch {
        nextRead = -1;
        throw new FS.ErrnoError(EIO);
      }
      stats.requests += 1;
      stats.requestMs += performance.now() - started;
      if (position === 0 && !kept) firstBytes.set(stream.node.contents, held);
    }
    const copied = performance.now();
    buffer.set(held.subarray(position - at, end - at), offset);
    stats.copyMs += performance.now() - copied;
    nextRead = end;
    stats.delivered += end - position;
    onRead(end - position);
    return end - position;
  };
  return stats;
}

// The name in the working folder that a path of the program stands for, or
// null for a path elsewhere.
function workName(FS, path) {
  const absolute = path.startsWith('/') ? path : `${FS.cwd()}/${path}`;
  return absolute.startsWith(WORK_DIR + '/') ? absolute.slice(WORK_DIR.length + 1) : null;
}

// Follows the files the program writes in its folder, in the order it
// begins them: a file opened for writing, or renamed over another (a picture
// written under a passing name, then given its own). `names()` lists them.
function watchWrites(FS) {
  const written = [];
  const open = FS.open;
  const rename = FS.rename;
  FS.open = function (path, flags, ...rest) {
    const stream = open.call(this, path, flags, ...rest);
    const name = workName(FS, stream.path);
    if (typeof flags === 'number' && (flags & O_ACCMODE) !== 0 && name !== null && !written.includes(name)) {
      written.push(name);
    }
    return stream;
  };
  FS.rename = function (from, to, ...rest) {
    const result = rename.call(this, from, to, ...rest);
    const source = workName(FS, from);
    const target = workName(FS, to);
    if (target !== null) {
      const at = written.indexOf(target);
      if (at >= 0) written.splice(at, 1);
      const was = source === null ? -1 : written.indexOf(source);
      if (was >= 0) written[was] = target;
      else written.push(target);
    }
    return result;
  };
  return {
    names: () => written.slice(),
    stop: () => {
      FS.open = open;
      FS.rename = rename;
    },
  };
}

// A fresh instance of the module, with what it prints and how it ended.
// The next run's instance is made while the worker waits, so that a run
// starts at once; no instance serves two runs.
function freshInstance() {
  const state = { texts: byteCollector(), memory: null, exitCode: null, runtimeMessages: [], facts: null };
  state.ready = createKorvane({
    thisProgram: 'korvane',
    noInitialRun: true,
    stdin: () => null,
    stdout: state.texts.out,
    stderr: state.texts.err,
    // The runtime's own messages (an abort's reason): the program's texts
    // come through stdout and stderr above.
    print: () => {},
    printErr: (text) => { state.runtimeMessages.push(text); },
    onExit: (code) => { state.exitCode = code; },
    // What the reader found of the sound, once it has walked the file.
    onSoundFacts: (facts) => { state.facts = facts; },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => {
        // The memory is exported under a shortened name.
        state.memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory) ?? null;
        receive(instance, compiled);
      });
      return {};
    },
  });
  state.ready.catch(() => {});
  return state;
}
let nextInstance = null;
async function run({ id, input, args, total }) {
  const received = performance.now();
  const state = nextInstance ?? freshInstance();
  nextInstance = null;
  const { texts, runtimeMessages } = state;
  const korvane = await state.ready;
  const FS = korvane.FS;

  // Progress: the share of the bytes to read that the program has been given.
  let expected = input.file ? input.file.size : 0;
  let counting = total === 'file';
  let done = 0;
  let lastPost = performance.now();
  const stats = fileReads(korvane.WORKERFS, FS, (bytes) => {
    if (!counting) {
      const rate = state.facts?.byteRate ?? 0;
      const seconds = Number(args[1]);
      if (rate === 0 || !Number.isFinite(seconds)) return;
      counting = true;
      expected = Math.min(expected, Math.max(1, rate * seconds));
    }
    done += bytes;
    const now = performance.now();
    if (now - lastPost >= PROGRESS_EVERY_MS) {
      lastPost = now;
      postMessage({ type: 'progress', id, done: Math.min(1, done / expected) });
    }
  });

  FS.mkdir(WORK_DIR);
  FS.chdir(WORK_DIR);
  let name;
  if (input.file) {
    name = input.file.name;
    FS.mkdir(INPUT_DIR);
    FS.mount(korvane.WORKERFS, { files: [input.file] }, INPUT_DIR);
    if (PICTURE_NAMES.includes(name)) FS.writeFile(name, FS.readFile(`${INPUT_DIR}/${name}`));
    else FS.symlink(`${INPUT_DIR}/${name}`, name);
  } else {
    // A folder dropped on the page: the program is given a folder of its
    // name, and answers as it would on a disk.
    name = input.folder;
    FS.mkdir(name);
  }

  const writes = watchWrites(FS);
  const started = performance.now();
  const setupMilliseconds = started - received;
  let status;
  let aborted = null;
  try {
    status = korvane.callMain([name, ...args]);
  } catch (e) {
    aborted = [...runtimeMessages, String(e && e.message ? e.message : e)].join('\n');
  }
  if (state.exitCode !== null) status = state.exitCode;
  const milliseconds = performance.now() - started;
  writes.stop();

  // The pictures this run wrote under their own names, in order; a file
  // that was there before, or one left under a passing name, is not one.
  // Each goes to the page as a Blob made here, away from the page's thread,
  // with its size as its own header gives it (bytes 18 and 22).
  const pictures = [];
  if (aborted === null && status === 0) {
    for (const written of writes.names()) {
      if (!PICTURE_NAMES.includes(written)) continue;
      const bytes = FS.readFile(`${WORK_DIR}/${written}`);
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const [width, height] = bytes.length < 26 ? [0, 0] : [view.getInt32(18, true), view.getInt32(22, true)];
      pictures.push({ name: written, blob: new Blob([bytes], { type: 'image/bmp' }), bytes, width, height });
    }
  }
  return {
    status: aborted === null ? status : null,
    aborted,
    runs: texts.runs.map((r) => ({ stream: r.stream, bytes: Uint8Array.from(r.bytes) })),
    pictures,
    facts: state.facts,
    milliseconds,
    setupMilliseconds,
    memoryBytes: state.memory ? state.memory.buffer.byteLength : null,
    reads: stats,
  };
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'module') {
    compiled = message.module;
    nextInstance = freshInstance();
    return;
  }
  let result;
  try {
    result = await run(message);
  } catch (e) {
    result = { status: null, aborted: String(e && e.message ? e.message : e), runs: [], pictures: [] };
  }
  result.type = 'result';
  result.id = message.id;
  postMessage(result, [...result.runs, ...result.pictures].map((r) => r.bytes.buffer));
  // Made a moment later, not while the page shows this run's pictures.
  setTimeout(() => { nextInstance ??= freshInstance(); }, 200);
};
