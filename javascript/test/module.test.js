// quorvaline.wasm and its loader: the module asks for no more than the
// loader gives and offers no more than the C interface, its stack lies below
// its data, a module that needs more fails at load naming what, and the
// randomness it draws comes whole from crypto.getRandomValues, at any
// address the module gives, past 2 GiB too; and its qv_to_hex in place
// gives what it gives into another buffer.
import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { instantiate, systemCalls } from '../src/wasi.js';
import { moduleBytes, root } from './support.js';

const module = new WebAssembly.Module(moduleBytes);

test('the module imports only system calls the loader gives, and exports the C interface', () => {
  assert.deepEqual(WebAssembly.Module.imports(module).map((i) => `${i.module}.${i.name}`).sort(),
    ['fd_close', 'fd_seek', 'fd_write', 'random_get'].map((name) => `wasi_snapshot_preview1.${name}`));
  const map = readFileSync(path.join(root, 'pkg', 'capi', 'quorvaline.map'), 'utf8');
  const interfaceNames = [...map.matchAll(/^ +(qv_[a-z_]+);$/gm)].map((m) => m[1]);
  assert.deepEqual(WebAssembly.Module.exports(module).map((e) => e.name).sort(),
    ['_initialize', '__stack_high', '__stack_low', 'free', 'malloc', 'memory', ...interfaceNames].sort());
});

// An unsigned LEB128 number at `at`: its value and the offset after it.
function leb(bytes, at) {
  let value = 0;
  for (let shift = 0; ; shift += 7) {
    const byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    if (byte < 0x80) return [value, at];
  }
}

// Each section of the module by its id: [start, end) of its contents.
function sections(bytes) {
  const found = new Map();
  for (let at = 8; at < bytes.length;) {
    const id = bytes[at];
    const [size, start] = leb(bytes, at + 1);
    found.set(id, [start, start + size]);
    at = start + size;
  }
  return found;
}

test('the stack lies below the data, so that an overflow traps instead of overwriting it', () => {
  const all = sections(moduleBytes);
  const GLOBALS = 6, DATA = 11, I32_CONST = 0x41;
  // The first global is the stack pointer: i32, mutable, i32.const TOP.
  let [, at] = leb(moduleBytes, all.get(GLOBALS)[0]);
  assert.deepEqual([...moduleBytes.subarray(at, at + 3)], [0x7f, 1, I32_CONST]);
  const [stackTop] = leb(moduleBytes, at + 3);
  [, at] = leb(moduleBytes, all.get(DATA)[0]);
  assert.deepEqual([moduleBytes[at], moduleBytes[at + 1]], [0, I32_CONST], 'an active segment');
  const [firstData] = leb(moduleBytes, at + 2);
  assert.ok(stackTop >= 16384 && stackTop <= firstData, `stack top ${stackTop}, data at ${firstData}`);
});

// A module of nothing but the imports named, each a function of no arguments.
function moduleImporting(...names) {
  const text = (s) => [s.length, ...Buffer.from(s)];
  const imports = names.flatMap(([from, name]) => [...text(from), ...text(name), 0, 0]);
  const section = (id, body) => [id, body.length, ...body];
  return new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, ...section(1, [1, 0x60, 0, 0]),
    ...section(2, [names.length, ...imports])]);
}

test('a module that needs an import the loader does not give fails at load, naming it', async () => {
  await assert.rejects(instantiate(moduleImporting(['wasi_snapshot_preview1', 'random_get'],
    ['wasi_snapshot_preview1', 'fd_read'], ['env', 'clock'])), {
    message: 'quorvaline.wasm needs wasi_snapshot_preview1.fd_read, env.clock, which this loader does not give',
  });
});

test('random_get fills every byte asked for from crypto.getRandomValues, however many', () => {
  const memory = new WebAssembly.Memory({ initial: 8 });
  const calls = systemCalls(() => memory, (view) => webcrypto.getRandomValues(view));
  const asked = 200001;
  assert.equal(calls.random_get(7, asked), 0);
  const drawn = new Uint8Array(memory.buffer, 7, asked);
  for (let at = 0; at < asked; at += 1024) {
    assert.ok(drawn.subarray(at, at + 1024).some((b) => b !== 0), `bytes ${at} on`);
  }
  const untouched = new Uint8Array(memory.buffer);
  assert.equal(untouched[6] | untouched[7 + asked], 0);
});

test('random_get fills an address past 2 GiB, which arrives as a negative number, at that address', () => {
  // Memory the system gives only as it is written to: two pages of it here.
  const memory = { buffer: new ArrayBuffer(2 ** 31 + 4096) };
  const calls = systemCalls(() => memory, (view) => view.fill(0xa5));
  const at = 2 ** 31 + 16;
  assert.equal(calls.random_get(at | 0, 16), 0);
  const bytes = new Uint8Array(memory.buffer);
  assert.deepEqual([bytes[at - 1], bytes[at], bytes[at + 15], bytes[at + 16]], [0, 0xa5, 0xa5, 0]);
  assert.equal(bytes.subarray(0, 4096).some((b) => b !== 0), false);
});

test(
    'qv_to_hex in place gives the text another buffer gets, for every first byte and length',
    async () => {
      const wasm = await instantiate(moduleBytes);
      const longest = 70;
      const at = wasm.malloc(2 * longest + 1), apart = wasm.malloc(2 * longest + 1);
      const text = (address, length) =>
          Buffer.from(new Uint8Array(wasm.memory.buffer, address, 2 * length)).toString('latin1');
      for (let length = 1; length <= longest; length++) {
        for (let first = 0; first < 256; first++) {
          const bytes = new Uint8Array(wasm.memory.buffer, at, length);
          for (let i = 1; i < length; i++) bytes[i] = (i * 151 + first) & 0xff;
          bytes[0] = first;
          assert.equal(wasm.qv_to_hex(apart, 2 * length + 1, at, length), 0);
          assert.equal(wasm.qv_to_hex(at, 2 * length + 1, at, length), 0);
          assert.equal(
              text(at, length), text(apart, length), `${length} bytes, the first ${first}`);
        }
      }
      wasm.free(at);
      wasm.free(apart);
    });
