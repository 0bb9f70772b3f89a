// The package as npm packs it: the tarball holds what the package needs and
// nothing else, another project installs it offline, its declarations
// type-check an example of every call, and the example of the library guide,
// as the guide shows it, runs against the program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { outputDir, packageDir, program, root } from './support.js';

const examples = path.join(root, 'examples', 'javascript');
const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'],
  { cwd, encoding: 'utf8' });

test('npm pack makes a tarball that a project installs offline, type-checks and runs', () => {
  const dir = outputDir('package');
  const { version } = JSON.parse(readFileSync(path.join(packageDir, 'package.json'), 'utf8'));
  const tarball = path.join(dir, `quorvaline-${version}.tgz`);
  npm(['pack', '--pack-destination', dir], packageDir);
  const files = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).trim().split('\n').sort();
  assert.deepEqual(files, ['README.md', 'dist/module.js', 'index.d.ts', 'index.js', 'package.json', 'src/engine.js',
    'src/wasi.js'].map((file) => `package/${file}`));

  const project = path.join(dir, 'project');
  execFileSync('mkdir', ['-p', project]);
  writeFileSync(path.join(project, 'package.json'),
    JSON.stringify({ name: 'uses-quorvaline', private: true, type: 'module' }));
  npm(['install', '--offline', tarball], project);
  for (const file of ['conversation.mjs', 'types.ts', 'tsconfig.json']) {
    copyFileSync(path.join(examples, file), path.join(project, file));
  }
  execFileSync(process.execPath, [path.join(packageDir, 'node_modules', 'typescript', 'bin', 'tsc'), '-p',
    project], { cwd: project, encoding: 'utf8' });
  const output = execFileSync(process.execPath, ['conversation.mjs', program], { cwd: project, encoding: 'utf8' });
  assert.match(output, /^Alice read: see you at noon\nBob read: Plaintext: noon it is\nNot from herself: message could not be authenticated .* \(QV_ERR_AUTHENTICATION\)\n$/);
});

test('the library guide shows the example as it is', () => {
  const guide = readFileSync(path.join(root, 'docs', 'library.md'), 'utf8');
  const example = readFileSync(path.join(examples, 'conversation.mjs'), 'utf8');
  assert.ok(guide.includes(`\`\`\`js\n${example}\`\`\`\n`), 'docs/library.md differs from conversation.mjs');
});
