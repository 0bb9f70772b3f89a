// Makes what the package ships beside its sources, from the module that
// scripts/javascript builds into dist/module.js: the CommonJS entry
// index.cjs, bundled by esbuild, its declarations index.d.cts, and LICENSE,
// the repository's. npm pack runs it first, so that no tarball lacks them;
// without dist/module.js it fails, saying how to build it.
//   node prepack.mjs
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const fail = (why) => {
  console.error(`quorvaline: cannot pack: ${why}`);
  process.exit(1);
};

if (!existsSync(path.join(here, 'dist', 'module.js'))) {
  fail('dist/module.js, the WebAssembly module, is missing: build it with scripts/javascript, from the repository\'s root');
}
const licence = path.join(here, '..', 'LICENSE');
if (!existsSync(licence)) fail(`${licence} is missing: pack from a clone of the repository`);
copyFileSync(licence, path.join(here, 'LICENSE'));
copyFileSync(path.join(here, 'index.d.ts'), path.join(here, 'index.d.cts'));
try {
  execFileSync('esbuild', [path.join(here, 'src', 'require.js'), '--bundle', '--format=cjs',
    '--platform=node', '--target=node18', '--log-level=warning', `--outfile=${path.join(here, 'index.cjs')}`],
  { stdio: ['ignore', 'inherit', 'inherit'] });
} catch (error) {
  fail(`esbuild could not bundle index.cjs (Debian's package esbuild): ${error.message}`);
}
