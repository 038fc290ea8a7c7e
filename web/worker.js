// korvane's worker: runs one conversion per message, away from the page, so
// that the page stays responsive while a long recording is drawn.
//
// Each run gets a fresh instance of the module (compiled once), and calls its
// main once: nothing survives from one run to the next. The user's file is
// mounted read-only where it lies (WORKERFS reads the slices the program asks
// for); the program runs in an in-memory folder, where it finds its input
// under the file's own name and writes its pictures.
'use strict';

importScripts('korvane.js');

// The names korvane gives its pictures. The input is made visible in the
// working folder by a link to the mounted file; an input of one of these
// names is copied there instead, so that a picture of its name replaces it
// as on a disk, where a link would lead the write into the read-only mount.
const PICTURE_NAMES = ['monoWave.bmp', 'leftWave.bmp', 'rightWave.bmp'];
const INPUT_DIR = '/input';
const WORK_DIR = '/work';
const O_ACCMODE = 3;

const compiled = WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch('korvane.wasm'))
  : fetch('korvane.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));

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

// Reads of the user's file. WORKERFS asks the browser for each read the
// program makes, and each request costs far more than the bytes it brings:
// an hour of sound drawn whole takes thousands of them. Where the program
// reads on from where its last read ended, as it does through the frames of
// its range, one request brings the next READ_AHEAD_BYTES at once, and the
// reads that follow are served from them; any other read asks for just the
// bytes it needs. At most one window is held. A file the browser can no
// longer read (removed or changed since it was chosen) gives the program a
// read error, which it reports as it would any other.
const READ_AHEAD_BYTES = 4 * 1024 * 1024;
const EIO = 29;

function readAhead(workerfs, FS) {
  let at = 0;
  let held = new Uint8Array(0);
  let nextRead = -1;
  workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
    const size = stream.node.size;
    if (position >= size) return 0;
    const end = Math.min(size, position + length);
    if (position < at || end > at + held.length) {
      const want = position === nextRead ? Math.max(READ_AHEAD_BYTES, length) : length;
      at = position;
      try {
        held = new Uint8Array(workerfs.reader.readAsArrayBuffer(
          stream.node.contents.slice(position, Math.min(size, position + want))));
      } catch {
        held = new Uint8Array(0);
        nextRead = -1;
        throw new FS.ErrnoError(EIO);
      }
    }
    buffer.set(held.subarray(position - at, end - at), offset);
    nextRead = end;
    return end - position;
  };
}

async function convert(file, args) {
  const module = await compiled;
  const texts = byteCollector();
  let memory = null;
  let exitCode = null;
  const runtimeMessages = [];
  const korvane = await createKorvane({
    thisProgram: 'korvane',
    noInitialRun: true,
    stdin: () => null,
    stdout: texts.out,
    stderr: texts.err,
    // The runtime's own messages (an abort's reason): the program's texts
    // come through stdout and stderr above.
    print: () => {},
    printErr: (text) => { runtimeMessages.push(text); },
    onExit: (code) => { exitCode = code; },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => {
        // The memory is exported under a shortened name.
        memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory) ?? null;
        receive(instance, module);
      });
      return {};
    },
  });
  const FS = korvane.FS;
  readAhead(korvane.WORKERFS, FS);

  FS.mkdir(INPUT_DIR);
  FS.mount(korvane.WORKERFS, { files: [file] }, INPUT_DIR);
  FS.mkdir(WORK_DIR);
  FS.chdir(WORK_DIR);
  if (PICTURE_NAMES.includes(file.name)) {
    FS.writeFile(file.name, FS.readFile(INPUT_DIR + '/' + file.name));
  } else {
    FS.symlink(INPUT_DIR + '/' + file.name, file.name);
  }

  // The files the program opens for writing in its folder, in order: the
  // pictures this run wrote, and no file that was there before.
  const written = [];
  const open = FS.open;
  FS.open = function (path, flags, ...rest) {
    const stream = open.call(this, path, flags, ...rest);
    if (typeof flags === 'number' && (flags & O_ACCMODE) !== 0 && stream.path.startsWith(WORK_DIR + '/')) {
      const name = stream.path.slice(WORK_DIR.length + 1);
      if (!written.includes(name)) written.push(name);
    }
    return stream;
  };

  const started = performance.now();
  let status;
  let aborted = null;
  try {
    status = korvane.callMain([file.name, ...args]);
  } catch (e) {
    aborted = [...runtimeMessages, String(e && e.message ? e.message : e)].join('\n');
  }
  if (exitCode !== null) status = exitCode;
  const milliseconds = performance.now() - started;
  FS.open = open;

  const pictures = [];
  if (status === 0) {
    for (const name of written) {
      if (!PICTURE_NAMES.includes(name)) continue;
      const bytes = FS.readFile(WORK_DIR + '/' + name);
      pictures.push({ name, bytes });
    }
  }
  const runs = texts.runs.map((r) => ({ stream: r.stream, bytes: Uint8Array.from(r.bytes) }));
  return {
    status: aborted === null ? status : null,
    aborted,
    runs,
    pictures,
    milliseconds,
    memoryBytes: memory ? memory.buffer.byteLength : null,
  };
}

onmessage = async (event) => {
  const { id, file, args } = event.data;
  let result;
  try {
    result = await convert(file, args);
  } catch (e) {
    result = { status: null, aborted: String(e && e.message ? e.message : e), runs: [], pictures: [] };
  }
  result.id = id;
  const transfer = [...result.runs.map((r) => r.bytes.buffer), ...result.pictures.map((p) => p.bytes.buffer)];
  postMessage(result, transfer);
};
