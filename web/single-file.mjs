// Builds korvane.html: the page of index.html as one file that works opened
// straight from disk, with no server and no network. The style and the
// page's scripts are put inline, korvane.js with worker.js as the text the
// page starts its worker from (a blob: URL), korvane.wasm as base64, and the
// icon as a data: URL. The Content-Security-Policy allows exactly the inline
// style and scripts, by their SHA-256 hashes, and no network source at all.
//
//   node single-file.mjs PAGE_DIR KORVANE_JS KORVANE_WASM OUTPUT
//
// PAGE_DIR holds the page's own files (web/ in the sources).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [pageDir, korvaneJs, korvaneWasm, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node single-file.mjs PAGE_DIR KORVANE_JS KORVANE_WASM OUTPUT');
  process.exit(2);
}
const read = (file) => fs.readFileSync(file, 'utf8');
const fail = (why) => {
  console.error(`single-file: ${why}`);
  process.exit(1);
};
const sha256 = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// Text put inside an element must not end it early, nor start the escaped
// states of a script's text.
function inline(text, element, name) {
  if (new RegExp(`</${element}|<!--`, 'i').test(text)) fail(`${name} holds "</${element}" or "<!--"`);
  return text;
}

let html = read(path.join(pageDir, 'index.html'));
function replaceOnce(pattern, replacement, what) {
  const found = html.match(pattern);
  if (!found || html.split(found[0]).length !== 2) fail(`index.html must hold ${what} exactly once`);
  html = html.replace(found[0], () => replacement);
}

const hashes = { script: [], style: [] };
const style = inline(read(path.join(pageDir, 'style.css')), 'style', 'style.css');
hashes.style.push(sha256(style));
replaceOnce(/<link rel="stylesheet" href="style\.css">/, `<style>${style}</style>`, 'the style sheet link');
const icon = fs.readFileSync(path.join(pageDir, 'icon.svg')).toString('base64');
replaceOnce(/<link rel="icon" href="icon\.svg">/, `<link rel="icon" href="data:image/svg+xml;base64,${icon}">`, 'the icon link');

const workerText = inline(`${read(korvaneJs)}\n${read(path.join(pageDir, 'worker.js'))}`, 'script', 'the worker');
const wasm = fs.readFileSync(korvaneWasm).toString('base64');
const scripts = [...html.matchAll(/<script src="([a-z]+\.js)"><\/script>/g)];
if (scripts.length === 0) fail('index.html has no scripts');
// Every script the page loads is inlined: one whose tag this step would not
// recognise would be left pointing at a file the single page lacks.
const tags = html.match(/<script\b[^>]*\bsrc=[^>]*>/gi) ?? [];
for (const tag of tags) {
  if (!/^<script src="[a-z]+\.js">$/.test(tag)) fail(`${tag}: each script is <script src="NAME.js"> with NAME in lowercase letters`);
}
for (const [tag, name] of scripts) {
  const code = inline(read(path.join(pageDir, name)), 'script', name);
  hashes.script.push(sha256(code));
  // The worker's text and the module go before the first script.
  const before = tag === scripts[0][0]
    ? `<script type="text/plain" id="korvane-worker">${workerText}</script>\n` +
      `<script type="application/octet-stream" id="korvane-wasm">${wasm}</script>\n`
    : '';
  replaceOnce(new RegExp(tag.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')), `${before}<script>${code}</script>`, tag);
}

const policy = [
  "default-src 'none'",
  `script-src ${hashes.script.join(' ')} 'wasm-unsafe-eval'`,
  "worker-src blob:",
  `style-src ${hashes.style.join(' ')}`,
  "img-src blob: data:",
  "media-src blob:",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
replaceOnce(/<meta http-equiv="Content-Security-Policy" content="[^"]*">/,
  `<meta http-equiv="Content-Security-Policy" content="${policy}">`, 'the Content-Security-Policy');

fs.writeFileSync(`${output}.tmp`, html);
fs.renameSync(`${output}.tmp`, output);
