// Builds the page as one file: index.html with page.css in its <style> and
// page.js, bundled with the package and its module by esbuild, in a classic
// <script>, the hash of each in the Content-Security-Policy, and the worker
// that seals and opens, worker.js, bundled as a text in that script. One file with
// nothing to load beside it works opened from a folder as from a server: a
// browser loads no module and no script file into a page opened from a file.
// esbuild runs in the package's folder, which its comments name files from,
// so that the page is the same bytes wherever it is built from.
//   node build.mjs OUTPUT.html
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = (name) => fileURLToPath(new URL(name, import.meta.url));
const [output] = process.argv.slice(2);
if (!output) throw new Error('usage: node build.mjs OUTPUT.html');

const style = readFileSync(here('page.css'), 'utf8');
const bundle = (entry, ...options) => execFileSync('esbuild', [here(entry), '--bundle', '--format=iife',
  '--charset=utf8', '--legal-comments=none', '--log-level=warning', ...options],
{ cwd: here('..'), encoding: 'utf8', maxBuffer: 1 << 26 });
// The worker's script, without the module, which the page hands it, is a
// text in the page's: a page opened from a file can load no other.
const worker = bundle('worker.js');
const script = bundle('page.js', `--define:WORKER_SOURCE=${JSON.stringify(worker)}`);
for (const [text, end] of [[style, '</style'], [script, '</script'], [script, '<!--']]) {
  if (text.toLowerCase().includes(end)) throw new Error(`the page's inline text holds ${end}`);
}
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

let page = readFileSync(here('index.html'), 'utf8');
for (const [name, text] of Object.entries({
  'style-hash': hash(style), 'script-hash': hash(script), style, script,
})) {
  const parts = page.split(`{{${name}}}`);
  if (parts.length !== 2) throw new Error(`index.html must hold {{${name}}} once`);
  page = parts.join(text);
}
writeFileSync(output, page);
