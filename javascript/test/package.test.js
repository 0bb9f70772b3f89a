// The package as npm packs it: the tarball holds what the package needs and
// nothing else, and npm pack refuses to make one without the module;
// another project installs it offline, imports it and requires it, its
// declarations type-check an example of every call and a CommonJS build
// that then runs, the example of the library guide runs against the
// program, and a page loads it in Chromium in each way the guide shows: an
// import map, a plain ES module and an esbuild bundle, under the strictest
// Content-Security-Policy that lets it run.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';
import { launchChromium, serve } from './browser.js';
import { outputDir, packageDir, program, root } from './support.js';

const examples = path.join(root, 'examples', 'javascript');
const npmOptions = ['--no-audit', '--no-fund', '--loglevel=error'];
const npm = (args, cwd) => execFileSync('npm', [...args, ...npmOptions], { cwd, encoding: 'utf8' });
const tsc = path.join(packageDir, 'node_modules', 'typescript', 'bin', 'tsc');
const { version } = JSON.parse(readFileSync(path.join(packageDir, 'package.json'), 'utf8'));
const dir = outputDir('package');
const project = path.join(dir, 'project');

before(() => {
  const tarball = path.join(dir, `quorvaline-${version}.tgz`);
  npm(['pack', '--pack-destination', dir], packageDir);
  mkdirSync(project, { recursive: true });
  writeFileSync(path.join(project, 'package.json'),
    JSON.stringify({ name: 'uses-quorvaline', private: true, type: 'module' }));
  npm(['install', '--offline', tarball], project);
});

test('the tarball holds the package, its licence and its CommonJS entry, and nothing else', () => {
  const files = execFileSync('tar', ['-tzf', path.join(dir, `quorvaline-${version}.tgz`)], { encoding: 'utf8' })
    .trim().split('\n').sort();
  assert.deepEqual(files, ['LICENSE', 'README.md', 'dist/module.js', 'index.cjs', 'index.d.cts', 'index.d.ts', 'index.js',
    'package.json', 'src/engine.js', 'src/reading.js', 'src/wasi.js'].map((file) => `package/${file}`));
  assert.equal(readFileSync(path.join(project, 'node_modules', 'quorvaline', 'LICENSE'), 'utf8'),
    readFileSync(path.join(root, 'LICENSE'), 'utf8'));
});

test('npm pack in a clone without the module fails, saying how to build it, and packs nothing', () => {
  const clone = path.join(dir, 'clone');
  const javascript = path.join(clone, 'javascript');
  mkdirSync(javascript, { recursive: true });
  copyFileSync(path.join(root, 'LICENSE'), path.join(clone, 'LICENSE'));
  for (const entry of ['package.json', 'prepack.mjs', 'index.js', 'index.d.ts', 'README.md', 'src']) {
    cpSync(path.join(packageDir, entry), path.join(javascript, entry), { recursive: true });
  }
  const packed = spawnSync('npm', ['pack', '--pack-destination', clone, ...npmOptions], { cwd: javascript, encoding: 'utf8' });
  assert.notEqual(packed.status, 0);
  assert.match(packed.stderr, /cannot pack: dist\/module\.js, the WebAssembly module, is missing: build it with scripts\/javascript/);
  assert.deepEqual(readdirSync(clone).filter((file) => file.endsWith('.tgz')), []);
});

test('a project imports the package, type-checks every call and runs the guide\'s example', () => {
  for (const file of ['conversation.mjs', 'types.ts', 'tsconfig.json']) {
    copyFileSync(path.join(examples, file), path.join(project, file));
  }
  execFileSync(process.execPath, [tsc, '-p', project], { cwd: project, encoding: 'utf8' });
  const output = execFileSync(process.execPath, ['conversation.mjs', program], { cwd: project, encoding: 'utf8' });
  assert.match(output, /^Alice read: see you at noon\nBob read: Plaintext: noon it is\nNot from herself: message could not be authenticated .* \(QV_ERR_AUTHENTICATION\)\n$/);
});

test('a CommonJS project requires the package, and a TypeScript build to CommonJS runs', () => {
  const required = execFileSync(process.execPath, ['-e', `
    const q = require('quorvaline');
    const pair = q.generateKeyPair();
    console.log(q.decryptText(pair.privateKey, pair.publicKey, q.encrypt(pair.privateKey, pair.publicKey, 'required')),
      q.version, q.MESSAGE_LIMIT, new q.QuorvalineError(q.Status.AUTHENTICATION) instanceof Error);`],
  { cwd: project, encoding: 'utf8' });
  assert.equal(required, `required ${version} 67108864 true\n`);

  const commonjs = path.join(project, 'commonjs');
  cpSync(path.join(examples, 'commonjs'), commonjs, { recursive: true });
  writeFileSync(path.join(commonjs, 'package.json'), JSON.stringify({ private: true, type: 'commonjs' }));
  execFileSync(process.execPath, [tsc, '-p', commonjs], { cwd: commonjs, encoding: 'utf8' });
  assert.match(readFileSync(path.join(commonjs, 'out', 'seal.js'), 'utf8'), /require\("quorvaline"\)/);
  assert.equal(execFileSync(process.execPath, [path.join(commonjs, 'out', 'seal.js')], { encoding: 'utf8' }),
    'from CommonJS\nsealed: invalid hex character \'z\' at position 171\n');
});

test('the library guide shows the example as it is', () => {
  const guide = readFileSync(path.join(root, 'docs', 'library.md'), 'utf8');
  const example = readFileSync(path.join(examples, 'conversation.mjs'), 'utf8');
  assert.ok(guide.includes(`\`\`\`js\n${example}\`\`\`\n`), 'docs/library.md differs from conversation.mjs');
});

// A page that seals to itself and opens it with the package imported as
// `from`, under the policy the guide gives, and shows what it read.
const policy = (extra = '') =>
  `default-src 'none'; script-src 'self' 'wasm-unsafe-eval'${extra}; connect-src 'none'`;
const sealer = (from) => `import { decryptText, encrypt, generateKeyPair } from '${from}';
const pair = generateKeyPair();
document.title = decryptText(pair.privateKey, pair.publicKey, encrypt(pair.privateKey, pair.publicKey, 'in a page'));
`;
const page = (csp, head, script) => `<!doctype html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${csp}">
${head}<script type="module" src="${script}"></script>
</head><body></body></html>
`;

test('a page loads the package through an import map, as a plain ES module and bundled by esbuild', async () => {
  const importMap = JSON.stringify({ imports: { quorvaline: './node_modules/quorvaline/index.js' } });
  const hash = createHash('sha256').update(importMap).digest('base64');
  writeFileSync(path.join(project, 'mapped.js'), sealer('quorvaline'));
  writeFileSync(path.join(project, 'plain.js'), sealer('./node_modules/quorvaline/index.js'));
  execFileSync('esbuild', ['mapped.js', '--bundle', '--format=esm', '--outfile=bundle.js', '--log-level=warning'],
    { cwd: project });
  const pages = {
    'import-map.html': page(policy(` 'sha256-${hash}'`), `<script type="importmap">${importMap}</script>\n`, 'mapped.js'),
    'plain.html': page(policy(), '', 'plain.js'),
    'bundled.html': page(policy(), '', 'bundle.js'),
  };
  for (const [name, html] of Object.entries(pages)) writeFileSync(path.join(project, name), html);
  assert.ok(existsSync(path.join(project, 'bundle.js')));

  const { server, origin } = await serve(project);
  const browser = await launchChromium();
  try {
    for (const name of Object.keys(pages)) {
      const tab = await browser.newPage();
      const errors = [];
      tab.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
      tab.on('pageerror', (error) => errors.push(error.message));
      await tab.goto(`${origin}/${name}`);
      await tab.waitForFunction(() => document.title !== '', { timeout: 10000 }).catch(() => {});
      assert.deepEqual([await tab.title(), errors], ['in a page', []], name);
      await tab.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});
