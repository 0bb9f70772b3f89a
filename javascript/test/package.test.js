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
import {
  copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, rmSync, writeFileSync,
} from 'node:fs';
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
    'node.mjs', 'package.json', 'require-in-browser.cjs', 'src/capi.js', 'src/engine.js', 'src/errors.js', 'src/keypairs.js', 'src/keys.js', 'src/memory.js',
    'src/opening.js', 'src/reading.js', 'src/sealing.js', 'src/verdict.js', 'src/wasi.js']
    .map((file) => `package/${file}`));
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

// The snippets of a Markdown text in `language`, as written.
const snippets = (text, language) => [...text.matchAll(/^```(\w*)\n([\s\S]*?)^```$/gm)]
  .filter(([, written]) => written === language).map(([, , body]) => body);
// The part of a Markdown text under the heading `title`, to the next of its level.
function part(text, title) {
  const start = text.indexOf(`\n${title}\n`);
  assert.ok(start >= 0, title);
  const level = title.match(/^#+ /)[0];
  const end = text.indexOf(`\n${level}`, start + title.length + 2);
  return text.slice(start, end < 0 ? undefined : end);
}
const guide = readFileSync(path.join(root, 'docs', 'library.md'), 'utf8');
const guideJavaScript = part(guide, '## JavaScript');
const readmeSnippet = snippets(readFileSync(path.join(packageDir, 'README.md'), 'utf8'), 'js');

// Runs a snippet as a module of the project `cwd` with `node`; each line
// of it that logs has a comment that its line of output begins with.
function runSnippet(snippet, name, cwd, node = process.execPath) {
  const file = path.join(cwd, `${name}.mjs`);
  writeFileSync(file, snippet);
  const output = execFileSync(node, [file, program], { cwd, encoding: 'utf8' }).split('\n');
  const said = [...snippet.matchAll(/^console\.log\(.*\); *\/\/ (.*)$/gm)].map(([, comment]) => comment);
  let at = 0;
  for (const comment of said) {
    while (at < output.length && !comment.startsWith(output[at])) at++;
    assert.ok(at < output.length && output[at] !== '', `${name}: "${comment}" in ${output.join('\n')}`);
    at++;
  }
  return output.join('\n');
}

test('every JavaScript snippet of the README, the build guide and the library guide runs as written and prints what it says', () => {
  const readmes = [...readmeSnippet, ...snippets(part(readFileSync(path.join(root, 'docs', 'building.md'), 'utf8'),
    '## The npm package and the page'), 'js')];
  assert.equal(readmes.length, 2);
  for (const [at, snippet] of readmes.entries()) {
    assert.equal(runSnippet(snippet, `readme-${at}`, project), 'see you at noon\n');
  }
  const guideSnippets = snippets(guideJavaScript, 'js');
  assert.equal(guideSnippets.length, 2);
  for (const [at, snippet] of guideSnippets.entries()) runSnippet(snippet, `guide-${at}`, project);
});

test('the guide\'s failures are what the package throws, word for word', () => {
  const [listed] = snippets(guideJavaScript, 'text');
  const thrown = execFileSync(process.execPath, ['--input-type=module', '-e', `
    import { decrypt, encrypt, generateKeyPair } from 'quorvaline';
    const { privateKey, publicKey } = generateKeyPair();
    for (const run of [() => encrypt('0123x' + privateKey.slice(5), publicKey, 'hi'),
      () => encrypt(privateKey, 'Private Key: ' + privateKey, 'hi'), () => encrypt(privateKey, publicKey.slice(2), 'hi'),
      () => decrypt(privateKey, publicKey, 'sealed.txt'), () => encrypt(privateKey, publicKey, new Uint8Array(2 ** 26 + 1))]) {
      try { run(); } catch (error) { console.log(error.message); }
    }`], { cwd: project, encoding: 'utf8' });
  assert.equal(thrown, listed);
});

test('imported and required in Node.js, the package is one instance with one QuorvalineError; its default export has it all', () => {
  const output = runSnippet(`import quorvaline, { decrypt, QuorvalineError } from 'quorvaline';
import { createRequire } from 'node:module';
const required = createRequire(import.meta.url)('quorvaline');
const thrown = (run) => { try { run(); } catch (error) { return error; } };
const imported = thrown(() => decrypt('00', '00', 'zz'));
const viaRequire = thrown(() => required.decrypt('00', '00', 'zz'));
console.log(imported instanceof required.QuorvalineError, viaRequire instanceof QuorvalineError, imported.code);
console.log(quorvaline === required.default, quorvaline.encrypt === required.encrypt, Object.keys(quorvaline).join());
`, 'one-instance', project);
  assert.equal(output, 'true true QV_ERR_INVALID_SIZE\ntrue true generateKeyPair,publicKeyOf,encrypt,decrypt,' +
    'decryptText,version,QuorvalineError,Status,MESSAGE_LIMIT\n');
});

// Each Node.js line to test on: QUORVALINE_NODES, as scripts/javascript
// lays them out, or the one running the tests.
const nodes = (process.env.QUORVALINE_NODES ?? process.execPath).split(' ').filter(Boolean);
// The npm that installs on each: QUORVALINE_NPM, an npm that runs on each
// line, as scripts/javascript lays it out, or the one on the PATH.
const npmCli = process.env.QUORVALINE_NPM ??
  realpathSync(execFileSync('sh', ['-c', 'command -v npm'], { encoding: 'utf8' }).trim());

test('on every Node.js line the package installs with no warning, even with --engine-strict, and runs', () => {
  const tarball = path.join(dir, `quorvaline-${version}.tgz`);
  const seen = [];
  for (const node of nodes) {
    const line = execFileSync(node, ['-p', 'process.versions.node'], { encoding: 'utf8' }).trim();
    seen.push(line.split('.')[0]);
    const fresh = path.join(dir, `node-${line}`);
    rmSync(fresh, { recursive: true, force: true });
    mkdirSync(fresh);
    // As npm init writes it.
    writeFileSync(path.join(fresh, 'package.json'), JSON.stringify({ name: 'app', version: '1.0.0', type: 'commonjs' }));
    const installed = spawnSync(node, [npmCli, 'install', '--offline', '--engine-strict', '--no-audit', '--no-fund',
      '--no-update-notifier', tarball], { cwd: fresh, encoding: 'utf8' });
    assert.deepEqual([installed.status, installed.stderr], [0, ''], `Node.js ${line}`);
    assert.equal(runSnippet(readmeSnippet[0], 'readme', fresh, node), 'see you at noon\n', `Node.js ${line}`);
    assert.equal(execFileSync(node, ['-e', 'const q = require("quorvaline"); console.log(q.publicKeyOf(q.generateKeyPair().privateKey).length)'],
      { cwd: fresh, encoding: 'utf8' }), '64\n', `Node.js ${line}`);
  }
  if (process.env.QUORVALINE_NODES) assert.deepEqual(seen.sort(), ['18', '20', '22']);
});

test('the library guide shows the example as it is', () => {
  const guide = readFileSync(path.join(root, 'docs', 'library.md'), 'utf8');
  const example = readFileSync(path.join(examples, 'conversation.mjs'), 'utf8');
  assert.ok(guide.includes(`\`\`\`js\n${example}\`\`\`\n`), 'docs/library.md differs from conversation.mjs');
});

// A page's script that seals to itself and opens it with the package
// imported from `from`, and shows what it read.
const sealer = (from) => `import { decryptText, encrypt, generateKeyPair } from '${from}';
const pair = generateKeyPair();
document.title = decryptText(pair.privateKey, pair.publicKey, encrypt(pair.privateKey, pair.publicKey, 'in a page'));
`;

test('a page loads the package each way the guide shows, as written: an import map, a plain ES module, and an esbuild bundle from npm\'s default project', async () => {
  const [policy, plain, mapped] = snippets(guideJavaScript, 'html');
  const [bundling] = snippets(guideJavaScript, 'sh');
  const from = (snippet) => /import \{ encrypt \} from '([^']+)'/.exec(snippet)[1];
  const page = (head, script) => `<!doctype html>\n<html><head><meta charset="utf-8">\n${policy}${head}</head><body></body></html>\n`
    .replace('app.js', script);
  // The import map's hash, which the guide says the policy needs.
  const importMap = /<script type="importmap">(.*)<\/script>/.exec(mapped)[1];
  const hash = createHash('sha256').update(importMap).digest('base64');
  const app = path.join(dir, 'browser-app');
  rmSync(app, { recursive: true, force: true });
  mkdirSync(app);
  writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', version: '1.0.0', type: 'commonjs' }));
  npm(['install', '--offline', path.join(dir, `quorvaline-${version}.tgz`)], app);
  writeFileSync(path.join(app, /^esbuild (\S+)/.exec(bundling)[1]), sealer('quorvaline'));
  execFileSync('sh', ['-c', bundling], { cwd: app });
  writeFileSync(path.join(app, 'plain.js'), sealer(from(plain)));
  writeFileSync(path.join(app, 'mapped.js'), sealer(from(mapped)));
  writeFileSync(path.join(app, 'required.js'), "require('quorvaline');\n");
  execFileSync('esbuild', ['required.js', '--bundle', '--outfile=required-bundle.js', '--log-level=warning'], { cwd: app });
  const pages = {
    'plain.html': [page(plain, 'plain.js'), 'in a page'],
    'import-map.html': [page(mapped, 'mapped.js').replace("'wasm-unsafe-eval'", `'wasm-unsafe-eval' 'sha256-${hash}'`), 'in a page'],
    'bundled.html': [page('<script type="module" src="bundle.js"></script>\n', 'bundle.js'), 'in a page'],
    'required.html': [page('<script src="required-bundle.js"></script>\n', 'required-bundle.js'), ''],
  };
  for (const [name, [html]] of Object.entries(pages)) writeFileSync(path.join(app, name), html);

  const { server, origin } = await serve(app);
  const browser = await launchChromium();
  try {
    for (const [name, [, title]] of Object.entries(pages)) {
      const tab = await browser.newPage();
      const errors = [];
      tab.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
      tab.on('pageerror', (error) => errors.push(error.message));
      await tab.goto(`${origin}/${name}`);
      await tab.waitForFunction(() => document.title !== '', { timeout: title ? 10000 : 1000 }).catch(() => {});
      const expected = title ? [] : [/^quorvaline: in a browser, import the package .* bundle it as an ES module/];
      assert.equal(await tab.title(), title, name);
      assert.equal(errors.length, expected.length, `${name}: ${errors}`);
      for (const [at, pattern] of expected.entries()) assert.match(errors[at], pattern, name);
      await tab.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});
