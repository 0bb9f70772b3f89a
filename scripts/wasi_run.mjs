// Runs a WebAssembly program built for WASI under Node.js's own WASI, with
// the current folder as its "." and its exit status as this process's:
// the runner of libsodium's test suite for wasm32 (scripts/javascript).
//   node --no-warnings scripts/wasi_run.mjs PROGRAM [ARGS...]
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, preopens: { '.': '.' },
  returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
// wasiImport rather than getImportObject(), which Node.js 18 lacks.
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
