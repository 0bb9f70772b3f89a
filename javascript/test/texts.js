// The table of texts (testdata/texts.json) that every surface runs, as the
// package's and the page's tests read it: each row as a file holds it, in
// each way the row lists, given as the bytes readFileSync gives and, where
// it is one, as a string.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { root } from './support.js';

export const table = JSON.parse(readFileSync(path.join(root, 'testdata', 'texts.json'), 'utf8'));
const { fixture } = table;

const utf16 = (text, bigEndian) => {
  const bytes = new Uint8Array(2 * text.length);
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    bytes[2 * i + (bigEndian ? 0 : 1)] = unit >> 8;
    bytes[2 * i + (bigEndian ? 1 : 0)] = unit & 0xff;
  }
  return bytes;
};
const concat = (...parts) => Uint8Array.from(parts.flatMap((part) => [...part]));
function savedAs(saving, text) {
  let bytes;
  if (saving === 'lf') bytes = new TextEncoder().encode(text);
  else if (saving === 'crlf') bytes = new TextEncoder().encode(text.replaceAll('\n', '\r\n'));
  else if (saving === 'utf8-mark') bytes = concat([0xef, 0xbb, 0xbf], new TextEncoder().encode(text));
  else {
    const bigEndian = saving.startsWith('utf16be');
    const mark = saving.includes('-mark') ? (bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]) : [];
    bytes = concat(mark, utf16(text, bigEndian));
  }
  return saving.endsWith('-cut') ? bytes.subarray(0, bytes.length - 1) : bytes;
}

export function* textCases() {
  for (const row of table.rows) {
    if (row.way === 'value' || row.bytes !== undefined) continue;
    let text = row.text;
    for (const [name, value] of Object.entries(fixture)) text = text.replaceAll(`{${name}}`, value);
    for (const saving of row.saved ?? table.savings.default) {
      const given = [savedAs(saving, text)];
      if (saving === 'lf' || saving === 'crlf') given.push(saving === 'lf' ? text : text.replaceAll('\n', '\r\n'));
      yield { row, name: `${row.name} (${saving})`, given };
    }
  }
}
