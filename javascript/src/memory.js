// The module's memory as the package uses it: areas laid out in one
// allocation, and zeroed before they are freed, with the module's whole
// stack, where libsodium leaves what it worked on, whether the work failed
// or not; and texts read out of it.
import { Status } from './capi.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
// The text of bytes of ASCII: through Node.js's Buffer where there is one,
// many times faster there than a TextDecoder.
const asciiOf = globalThis.Buffer
  ? (bytes) => globalThis.Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1')
  : (bytes) => decoder.decode(bytes);

// Offsets of areas of the given lengths in one scratch area, each 8-aligned,
// and its size, in plain numbers: no 32-bit arithmetic. Every length is
// bounded first, by the limits of what the program reads, so that the
// whole stays far below 2 GiB.
export function layout(lengths) {
  let size = 0;
  const offsets = lengths.map((length) => {
    const at = size;
    size += Math.ceil(length / 8) * 8;
    return at;
  });
  return { offsets, size };
}

/** The memory of an instance of the module, its malloc and free, and the bounds of its stack. */
export class ModuleMemory {
  // `failure(status)` is the error thrown for a status of the module's.
  constructor(wasm, failure) {
    this.wasm = wasm;
    this.failure = failure;
    this.stackLow = wasm.__stack_low.value >>> 0;
    this.stackHigh = wasm.__stack_high.value >>> 0;
  }

  bytes() {
    return new Uint8Array(this.wasm.memory.buffer);
  }

  view() {
    return new DataView(this.wasm.memory.buffer);
  }

  word(at) {
    return this.view().getUint32(at, true);
  }

  ascii(at, length) {
    return asciiOf(this.bytes().subarray(at, at + length));
  }

  // The NUL-terminated text at `at`.
  cString(at) {
    return this.ascii(at, this.bytes().indexOf(0, at) - at);
  }

  // Runs use(at) with the absolute offsets of the areas of the given
  // lengths, then frees them. `secret(at)` gives the [start, end) ranges
  // that may hold a secret, zeroed then with the module's stack, failed or
  // not. (The C interface zeroes its outputs when it fails: a message sealed
  // in place is gone then.)
  withScratch(lengths, secret, use) {
    const { offsets, size } = layout(lengths);
    const base = this.wasm.malloc(Math.max(size, 1)) >>> 0;
    if (base === 0) throw this.failure(Status.OUT_OF_MEMORY);
    const at = offsets.map((offset) => base + offset);
    try {
      return use(at);
    } finally {
      const bytes = this.bytes();
      for (const [start, end] of secret(at)) bytes.fill(0, start, end);
      bytes.fill(0, this.stackLow, this.stackHigh);
      this.wasm.free(base);
    }
  }

  // Runs use(at) with `size` bytes, all of them zeroed with the stack.
  withArea(size, use) {
    return this.withScratch([size], ([at]) => [[at, at + size]], ([at]) => use(at));
  }

  // The lower-case hexadecimal text of `length` bytes at `at`, written at
  // `textAt`, after `prefix`, an ASCII text.
  hex(at, length, textAt, prefix = '') {
    encoder.encodeInto(prefix, this.bytes().subarray(textAt, textAt + prefix.length));
    const status = this.wasm.qv_to_hex(textAt + prefix.length, 2 * length + 1, at, length);
    if (status !== Status.OK) throw this.failure(status);
    return this.ascii(textAt, prefix.length + 2 * length);
  }
}
