// What the page's test and its benchmark share: serving a folder on
// 127.0.0.1, and headless Chromium as Debian ships it.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

/** Serves the files of `folder` on 127.0.0.1; gives the server and its origin. */
export async function serve(folder) {
  const server = createServer((request, response) => {
    const file = path.join(folder, new URL(request.url, 'http://x').pathname.replace(/\/$/, '/index.html'));
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

/**
 * Headless Chromium, QUORVALINE_CHROMIUM or chromium on the PATH, with none
 * of its own traffic and `args` besides, and without its sandbox only as
 * root, where it cannot have one. puppeteer gives it a fresh profile and
 * removes it on close.
 */
export function launchChromium(args = []) {
  const executablePath = process.env.QUORVALINE_CHROMIUM ??
    execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  return puppeteer.launch({
    executablePath, headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...args, ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
}
