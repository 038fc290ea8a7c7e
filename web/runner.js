// The page's side of the worker: loads korvane once (the worker's script and
// the compiled module), runs the program in a worker one run at a time, and
// ends a run at once when asked (the worker is ended, and a fresh one,
// given the same compiled module, takes the next run).
//
// What is loaded is kept, so that runs go on when the page's server has gone
// since it loaded. A load that failed (no network, a broken korvane.wasm) is
// reported by the run that needed it and tried again by the next one. The
// single-file page (korvane.html) carries the worker's script and the
// module in its own elements, #korvane-worker and #korvane-wasm; the served
// folder fetches korvane.js, worker.js and korvane.wasm beside the page.
'use strict';

const KorvaneRunner = (() => {
  let loading = null;       // a promise of { workerUrl, module }
  let worker = null;
  let current = null;       // the run in the worker: { id, resolve, onProgress }
  const waiting = [];       // runs asked for meanwhile, in order
  let nextId = 0;

  async function fetchOk(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return response;
  }

  async function loadOnce() {
    const inlineWorker = document.getElementById('korvane-worker');
    const inlineWasm = document.getElementById('korvane-wasm');
    let source;
    let module;
    if (inlineWorker && inlineWasm) {
      source = inlineWorker.textContent;
      const text = atob(inlineWasm.textContent.trim());
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      module = await WebAssembly.compile(bytes);
    } else {
      const [korvaneJs, workerJs, wasm] = await Promise.all(
        ['korvane.js', 'worker.js', 'korvane.wasm'].map(fetchOk));
      source = `${await korvaneJs.text()}\n${await workerJs.text()}`;
      module = await WebAssembly.compile(await wasm.arrayBuffer());
    }
    return { workerUrl: URL.createObjectURL(new Blob([source], { type: 'text/javascript' })), module };
  }

  function load() {
    if (!loading) {
      loading = loadOnce();
      loading.catch(() => { loading = null; });
    }
    return loading;
  }

  function failCurrent(message) {
    const run = current;
    current = null;
    if (run) run.resolve({ id: run.id, failed: message });
  }

  function startWorker(loaded) {
    worker = new Worker(loaded.workerUrl);
    worker.postMessage({ type: 'module', module: loaded.module });
    worker.onmessage = (event) => {
      const message = event.data;
      if (!current || message.id !== current.id) return;
      if (message.type === 'progress') {
        current.onProgress(message.done);
      } else if (message.type === 'result') {
        const run = current;
        current = null;
        run.resolve(message);
        next();
      }
    };
    // A worker that failed outside the program (out of memory, an error
    // of the browser's) is replaced; the run it had is reported.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      worker = null;
      failCurrent(event.message || 'the worker stopped');
      next();
    };
  }

  async function next() {
    if (current || waiting.length === 0) return;
    current = waiting.shift();
    const run = current;
    let loaded;
    try {
      loaded = await load();
    } catch (e) {
      if (current === run) {
        failCurrent(`korvane を読み込めません / korvane could not be loaded: ${e && e.message ? e.message : e}`);
        next();
      }
      return;
    }
    if (current !== run) return;
    if (!worker) startWorker(loaded);
    worker.postMessage({ type: 'run', id: run.id, input: run.input, args: run.args, total: run.total });
  }

  // Runs korvane on `input` ({ file } or { folder }) with `args`. Resolves
  // with the worker's result, or { cancelled: true }, or { failed: text }.
  function run({ input, args, total, onProgress = () => {} }) {
    nextId += 1;
    const id = nextId;
    return new Promise((resolve) => {
      waiting.push({ id, input, args, total, onProgress, resolve });
      next();
    });
  }

  // Ends the running run and drops those waiting; each resolves as
  // cancelled. A worker that was running is ended and a fresh one made
  // ready for the next run; an idle one is kept (each run has a fresh
  // instance of the program anyway), so that choosing a file does not wait
  // for a new worker to start.
  function cancel() {
    const dropped = current ? [current, ...waiting] : [...waiting];
    waiting.length = 0;
    if (current && worker) {
      worker.terminate();
      worker = null;
    }
    current = null;
    for (const run of dropped) run.resolve({ id: run.id, cancelled: true });
    if (loading) loading.then(startWorkerIfIdle, () => {});
  }

  function startWorkerIfIdle(loaded) {
    if (!worker) startWorker(loaded);
  }

  // Starts loading at once, so that the first run finds korvane ready.
  function prepare() {
    load().then(startWorkerIfIdle, () => {});
  }

  return { run, cancel, prepare, busy: () => current !== null || waiting.length > 0 };
})();
