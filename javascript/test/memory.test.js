// The package's use of the module's memory, alone, over a memory of its
// own: areas laid out apart and aligned, and every area that may hold a
// secret zeroed with the whole stack and freed, whether the work returned
// or threw, and nothing else zeroed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Status } from '../src/capi.js';
import { layout, ModuleMemory } from '../src/memory.js';

test('areas are laid out 8-aligned, apart, and the size holds them all', () => {
  for (const lengths of [[0], [1], [8, 1, 9], [3, 0, 5, 0], [32, 32, 65]]) {
    const { offsets, size } = layout(lengths);
    lengths.forEach((length, i) => {
      assert.equal(offsets[i] % 8, 0, `${lengths}`);
      assert.ok(offsets[i] + length <= (offsets[i + 1] ?? size), `${lengths}: area ${i} runs into the next`);
    });
  }
});

// A module's exports as the package uses them: a stack of 1 KiB at 0, and a
// malloc that hands out 64 KiB at 4 KiB, or none.
function fakeModule({ room = true } = {}) {
  const memory = new WebAssembly.Memory({ initial: 2 });
  const freed = [];
  return {
    freed,
    exports: {
      memory,
      __stack_low: { value: 0 },
      __stack_high: { value: 1024 },
      malloc: () => (room ? 4096 : 0),
      free: (at) => freed.push(at),
    },
  };
}

test('the secret areas and the stack are zeroed and the area freed, returned or thrown, and nothing else', () => {
  for (const throws of [false, true]) {
    const { exports, freed } = fakeModule();
    const memory = new ModuleMemory(exports, (status) => new Error(`status ${status}`));
    const bytes = memory.bytes();
    bytes.fill(0xaa, 0, 1024);
    const use = ([key, text, other]) => {
      bytes.fill(0xff, key, other + 16);
      if (throws) throw new Error('failed');
      return 'done';
    };
    const run = () => memory.withScratch([32, 7, 16], ([key, text]) => [[key, key + 32], [text, text + 7]], use);
    if (throws) assert.throws(run, /failed/);
    else assert.equal(run(), 'done');
    assert.ok(bytes.subarray(0, 1024).every((b) => b === 0), 'the stack');
    assert.ok(bytes.subarray(4096, 4096 + 32).every((b) => b === 0), 'the key');
    assert.ok(bytes.subarray(4096 + 32, 4096 + 39).every((b) => b === 0), 'the text');
    assert.ok(bytes.subarray(4096 + 40, 4096 + 56).every((b) => b === 0xff), 'what is no secret');
    assert.deepEqual(freed, [4096]);
  }
});

test('with no room, the work is not run and the failure is out of memory', () => {
  const { exports, freed } = fakeModule({ room: false });
  const memory = new ModuleMemory(exports, (status) => new Error(`status ${status}`));
  assert.throws(() => memory.withArea(64, () => assert.fail('ran')), { message: `status ${Status.OUT_OF_MEMORY}` });
  assert.deepEqual(freed, []);
});
