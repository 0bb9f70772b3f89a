// What require('quorvaline') gets in a bundle for browsers: a browser
// compiles a WebAssembly module of this size only asynchronously, which
// require() cannot wait for, so the package is imported there.
throw new Error("quorvaline: in a browser, import the package (import { encrypt } from 'quorvaline') " +
  'and bundle it as an ES module (esbuild app.js --bundle --format=esm): require() cannot wait for its ' +
  'WebAssembly module to compile');
