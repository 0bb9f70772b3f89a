// The loader: instantiates quorvaline.wasm with the few system calls it
// imports, the same code in Node.js and in browsers. The module asks the
// system for randomness alone in normal use; the C library's report of a
// broken assertion goes to stderr, which is the console here, before the
// module traps. Any import not given below fails the load, naming it, before
// the module can be called.

const SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOTSUP = 58;
const ERRNO_SPIPE = 70;
// crypto.getRandomValues fills at most 65536 bytes a call.
const RANDOM_CHUNK = 65536;

// Web Crypto is a global in browsers and in Node.js from 19 on; Node.js 18
// has it only as node:crypto's webcrypto, which instantiate imports there.
// The name is a variable, so that a bundler for browsers leaves it alone.
const NODE_CRYPTO = 'node:crypto';
let nodeWebCrypto;
const webCrypto = () => globalThis.crypto ?? nodeWebCrypto;

/**
 * The imports of wasi_snapshot_preview1 that the module may ask for, over the
 * memory that `memory()` gives once the module is instantiated, drawing
 * randomness from `getRandomValues` (crypto.getRandomValues by default).
 */
export function systemCalls(memory, getRandomValues = (view) => webCrypto().getRandomValues(view)) {
  const bytes = () => new Uint8Array(memory().buffer);
  const words = () => new DataView(memory().buffer);
  const decoder = new TextDecoder();
  let pendingLine = '';
  // The module's addresses and sizes arrive as signed 32-bit numbers: read
  // unsigned, as the module means them, so that one past 2 GiB stays there.
  return {
    random_get(signedAt, signedLength) {
      const at = signedAt >>> 0;
      const length = signedLength >>> 0;
      for (let done = 0; done < length; done += RANDOM_CHUNK) {
        getRandomValues(bytes().subarray(at + done, at + Math.min(length, done + RANDOM_CHUNK)));
      }
      return SUCCESS;
    },
    // Standard output and error, line by line, to the console.
    fd_write(fd, signedIovs, signedCount, signedWritten) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const iovs = signedIovs >>> 0;
      let total = 0;
      for (let i = 0; i < signedCount >>> 0; i++) {
        const at = words().getUint32(iovs + 8 * i, true);
        const length = words().getUint32(iovs + 8 * i + 4, true);
        pendingLine += decoder.decode(bytes().subarray(at, at + length), { stream: true });
        total += length;
      }
      const lines = pendingLine.split('\n');
      pendingLine = lines.pop();
      for (const line of lines) console.error(`quorvaline.wasm: ${line}`);
      words().setUint32(signedWritten >>> 0, total, true);
      return SUCCESS;
    },
    fd_seek: () => ERRNO_SPIPE,
    fd_close: () => ERRNO_NOTSUP,
  };
}

// The imports for `module`, over the memory of its instance once
// `initialise` has been given it. Throws, naming them, when the module
// imports anything that systemCalls does not give.
function importsOf(module, getRandomValues) {
  let memory;
  const given = systemCalls(() => memory, getRandomValues);
  const missing = WebAssembly.Module.imports(module)
    .filter(({ module: from, name, kind }) =>
      from !== 'wasi_snapshot_preview1' || kind !== 'function' || !Object.hasOwn(given, name))
    .map(({ module: from, name }) => `${from}.${name}`);
  if (missing.length > 0) {
    throw new Error(`quorvaline.wasm needs ${missing.join(', ')}, which this loader does not give`);
  }
  const initialise = (instance) => {
    memory = instance.exports.memory;
    instance.exports._initialize();
    return instance.exports;
  };
  return { imports: { wasi_snapshot_preview1: given }, initialise };
}

/**
 * Compiles and instantiates the module from its bytes, runs its
 * initialisation and gives its exports. Rejects, naming them, when the
 * module imports anything that systemCalls does not give.
 */
export async function instantiate(bytes, getRandomValues) {
  if (!globalThis.crypto) nodeWebCrypto ??= (await import(NODE_CRYPTO)).webcrypto;
  const module = await WebAssembly.compile(bytes);
  const { imports, initialise } = importsOf(module, getRandomValues);
  return initialise(await WebAssembly.instantiate(module, imports));
}

/**
 * The same at once, for CommonJS, which cannot wait: Node.js compiles a
 * module of any size synchronously, where a browser's main thread would not.
 * Where Web Crypto is no global, `getRandomValues` must be given.
 */
export function instantiateSync(bytes, getRandomValues) {
  const module = new WebAssembly.Module(bytes);
  const { imports, initialise } = importsOf(module, getRandomValues);
  return initialise(new WebAssembly.Instance(module, imports));
}
