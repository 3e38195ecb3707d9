// What the server sends and what the service worker keeps: the compressed copies by Accept-Encoding with
// their headers, the download within its budget, `serve` on this machine only unless asked, and a new build
// over an old one that leaves only new files in use even where the host lets the browser keep files.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { compressDir, createHandler } from '../../scripts/web-serve.mjs';
import { launch, open, phone, root, startServer } from './helpers.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

// What the service worker caches, from the built worker itself: the whole game as a player downloads it.
function gameFiles(dir = root) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const list = JSON.parse(worker.match(/const FILES = (\[[^\]]*\])/s)[1].replace(/'/g, '"'));
  return [...list, 'sw.js'];
}

function get(base, file, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(file, base), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

test('the game as served with brotli is within 2.5 MB, each file with its type, encoding and caching headers', async () => {
  const server = await startServer();
  try {
    let br = 0;
    let gz = 0;
    let raw = 0;
    for (const file of gameFiles()) {
      const local = path.join(root, file === './' ? 'index.html' : file);
      const plain = fs.readFileSync(local);
      const b = await get(server.base, file, { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(b.status, 200, file);
      assert.equal(b.headers['cache-control'], 'no-cache', file);
      assert.ok(b.headers.etag, file);
      const compressible = !file.endsWith('.png');
      if (compressible) {
        assert.equal(b.headers['content-encoding'], 'br', file);
        assert.equal(b.headers.vary, 'Accept-Encoding', file);
        assert.deepEqual(zlib.brotliDecompressSync(b.body), plain, `${file}: the brotli copy is the file`);
      } else {
        assert.equal(b.headers['content-encoding'], undefined, file);
      }
      br += b.body.length;
      const g = await get(server.base, file, { 'Accept-Encoding': 'br;q=0, gzip' });
      assert.equal(g.headers['content-encoding'], compressible ? 'gzip' : undefined, file);
      gz += g.body.length;
      const n = await get(server.base, file);
      assert.equal(n.headers['content-encoding'], undefined, file);
      assert.deepEqual(n.body, plain, file);
      raw += n.body.length;
      const type = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
        '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
      assert.equal(b.headers['content-type'], type[path.extname(local)], file);
      // A browser that has the file checks it again cheaply.
      const again = await get(server.base, file, { 'Accept-Encoding': 'br', 'If-None-Match': b.headers.etag });
      assert.equal(again.status, 304, file);
    }
    console.log(`# served: ${raw} bytes plain, ${gz} with gzip, ${br} with brotli`);
    assert.ok(br <= 2.5e6, `the game with brotli is ${br} bytes, over 2.5 MB`);
    const page = await get(server.base, '', { 'Accept-Encoding': 'br' });
    assert.match(page.headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/);
    // Nothing outside the build, however the path is spelled.
    for (const p of ['../CMakeLists.txt', '%2e%2e/CMakeLists.txt', '..%2fCMakeLists.txt', 'runner.js%00.png'])
      assert.equal((await get(server.base, p)).status, 404, p);
  } finally {
    await server.close();
  }
});

// `scripts/web.sh serve` with a port of its own; resolves with its output once it listens.
function serve(port, ...args) {
  const child = spawn('bash', [path.join(repo, 'scripts', 'web.sh'), 'serve', ...args], { env: { ...process.env, PORT: String(port) } });
  let out = '';
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('on this machine')) setTimeout(() => resolve({ child, out: () => out }), 200);
    });
    child.on('exit', (code) => reject(new Error(`serve ended (${code}): ${out}`)));
  });
}

test('serve binds this machine only unless --lan, and prints the phone address only then', async () => {
  const lanAddress = Object.values(os.networkInterfaces()).flat().find((a) => a && a.family === 'IPv4' && !a.internal)?.address;
  const port = 18000 + (process.pid % 1000);
  const local = await serve(port);
  try {
    assert.ok(!/on a phone/.test(local.out()), local.out());
    assert.equal((await get(`http://127.0.0.1:${port}/`, 'index.html')).status, 200);
    if (lanAddress) await assert.rejects(get(`http://${lanAddress}:${port}/`, 'index.html'), `not on ${lanAddress}`);
  } finally {
    local.child.kill();
  }
  const lan = await serve(port + 1, '--lan');
  try {
    if (lanAddress) {
      assert.match(lan.out(), new RegExp(`on a phone on the same network: http://${lanAddress.replace(/\./g, '\\.')}:${port + 1}/`));
      assert.equal((await get(`http://${lanAddress}:${port + 1}/`, 'index.html')).status, 200);
    }
  } finally {
    lan.child.kill();
  }
});

// A copy of the build marked as one build or the other: the page, its scripts and the worker's cache name.
function markedBuild(mark) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `runner-web-${mark}-`));
  for (const name of fs.readdirSync(root)) if (!/\.(br|gz)$/.test(name)) fs.copyFileSync(path.join(root, name), path.join(dir, name));
  for (const name of ['runner.js', 'page.js', 'storage.js']) fs.appendFileSync(path.join(dir, name), `\n// build ${mark}\n`);
  fs.appendFileSync(path.join(dir, 'index.html'), `<!-- build ${mark} -->\n`);
  const worker = path.join(dir, 'sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const CACHE = 'runner-[^']*'/, `const CACHE = 'runner-${mark}'`));
  compressDir(dir);
  return dir;
}

test('a new build over an old one: the new worker caches only the new build\'s files, past the HTTP cache', async () => {
  const oldDir = markedBuild('old');
  const newDir = markedBuild('new');
  // A host that lets the browser keep every file for a day, as many do.
  const keep = { cacheControl: 'max-age=86400' };
  const server = await startServer(createHandler(oldDir, keep));
  const context = await browser.newContext({ ...phone });
  try {
    const { page, log } = await open(context, server.base, '');
    await log.waitFor(/^web: first frame/, 30000);
    const cachesNow = () => page.evaluate(() => caches.keys());
    const until = async (what, ok, timeout = 30000) => {
      for (const end = Date.now() + timeout; !(await ok());) {
        if (Date.now() > end) throw new Error(`waited in vain for ${what}`);
        await page.waitForTimeout(100);
      }
    };
    await until('the old worker', async () => (await cachesNow()).includes('runner-old') && (await page.evaluate(() => !!navigator.serviceWorker.controller)));
    // Everything of the old build is in the browser's HTTP cache too: load it all once through the network.
    await page.evaluate(async (files) => { for (const f of files) await fetch(f, { cache: 'force-cache' }); }, gameFiles(oldDir));

    server.handler = createHandler(newDir, keep);
    await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
    await until('the new worker alone', async () => { const k = await cachesNow(); return k.length === 1 && k[0] === 'runner-new'; });
    assert.deepEqual(await cachesNow(), ['runner-new']);
    // Each file the new worker keeps is the new build's, byte for byte.
    for (const file of gameFiles(newDir).filter((f) => f !== 'sw.js')) {
      const kept = await page.evaluate(async (f) => {
        const hit = await (await caches.open('runner-new')).match(f);
        return hit ? Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', await hit.arrayBuffer()))) : null;
      }, file);
      const want = crypto.createHash('sha256').update(fs.readFileSync(path.join(newDir, file === './' ? 'index.html' : file))).digest();
      assert.ok(kept, `${file} is cached`);
      assert.deepEqual(Buffer.from(kept), want, `${file} is the new build's`);
    }
    // And the page, reloaded, plays the new build.
    const mark = log.lines.length;
    await page.reload();
    await log.waitFor(/^web: first frame/, 30000, mark);
    assert.match(await page.evaluate(async () => (await fetch('runner.js')).text()), /\/\/ build new\n$/);
    assert.match(await page.evaluate(async () => (await fetch('./')).text()), /<!-- build new -->\n$/);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(oldDir, { recursive: true, force: true });
    fs.rmSync(newDir, { recursive: true, force: true });
  }
});
