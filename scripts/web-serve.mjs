// Serving the browser build: `compress DIR` writes a brotli (.br) and a gzip (.gz) copy beside each file that
// shrinks; `serve DIR [--port N] [--lan]` serves DIR over HTTP/1.1 with the copy the browser accepts, the
// right Content-Type, Content-Encoding and Cache-Control, and ETags. It binds 127.0.0.1 unless --lan is given.
// The browser test imports createHandler, so it measures what this server sends.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

export const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// PNG is compressed already.
const compressible = new Set(['.html', '.js', '.css', '.wasm', '.data', '.webmanifest']);

// The page's own policy, also sent as a header so it covers what a meta tag cannot (framing).
export const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; " +
  "connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; " +
  "frame-ancestors 'none'";

export function compressDir(dir) {
  let raw = 0;
  let br = 0;
  for (const name of fs.readdirSync(dir)) {
    const file = path.join(dir, name);
    if (!fs.statSync(file).isFile()) continue;
    if (!compressible.has(path.extname(name))) {
      if (!name.endsWith('.br') && !name.endsWith('.gz')) raw += fs.statSync(file).size;
      continue;
    }
    const data = fs.readFileSync(file);
    raw += data.length;
    const b = zlib.brotliCompressSync(data, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
        [zlib.constants.BROTLI_PARAM_LGWIN]: 24 },
    });
    const g = zlib.gzipSync(data, { level: 9 });
    // A copy that does not shrink is not kept: the file itself is sent.
    for (const [ext, bytes] of [['.br', b], ['.gz', g]]) {
      if (bytes.length < data.length) fs.writeFileSync(file + ext, bytes);
      else fs.rmSync(file + ext, { force: true });
    }
    br += Math.min(b.length, data.length);
  }
  return { raw, br };
}

// Which encoding the request accepts, by preference: brotli, then gzip; a q of 0 refuses one.
export function acceptedEncodings(header) {
  const ok = new Set();
  for (const part of String(header || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (q && !(Number(q.slice(2)) > 0)) continue;
    ok.add(token.trim());
  }
  return ['br', 'gzip'].filter((e) => ok.has(e) || ok.has('*'));
}

// A request handler for the files in root. options.cacheControl replaces the Cache-Control sent (the test
// plays a host that lets browsers keep files for a while).
export function createHandler(root, options = {}) {
  root = path.resolve(root);
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' });
      res.end();
      return;
    }
    let p;
    try {
      p = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      p = '\0';
    }
    if (p.endsWith('/')) p += 'index.html';
    const file = path.resolve(root, '.' + p);
    const ext = path.extname(file);
    if (p.includes('\0') || !file.startsWith(root + path.sep) || !types[ext] || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('not found\n');
      return;
    }
    let sent = file;
    let encoding = null;
    if (compressible.has(ext)) {
      for (const e of acceptedEncodings(req.headers['accept-encoding'])) {
        const candidate = file + (e === 'br' ? '.br' : '.gz');
        if (fs.existsSync(candidate)) {
          sent = candidate;
          encoding = e;
          break;
        }
      }
    }
    const stat = fs.statSync(sent);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': types[ext],
      // The names carry no digest of their content: a cached copy is checked again (cheaply, by ETag).
      'Cache-Control': options.cacheControl || 'no-cache',
      ETag: etag,
      'Last-Modified': new Date(stat.mtimeMs).toUTCString(),
      'X-Content-Type-Options': 'nosniff',
    };
    if (compressible.has(ext)) headers.Vary = 'Accept-Encoding';
    if (encoding) headers['Content-Encoding'] = encoding;
    if (ext === '.html') headers['Content-Security-Policy'] = policy;
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(sent).pipe(res);
  };
}

function main(argv) {
  const [command, dir, ...rest] = argv;
  if (command === 'compress' && dir) {
    const { raw, br } = compressDir(dir);
    console.log(`web: ${raw} bytes, ${br} with brotli`);
    return;
  }
  if (command !== 'serve' || !dir) {
    console.error('usage: web-serve.mjs compress DIR | serve DIR [--port N] [--lan]');
    process.exit(2);
  }
  let port = 8080;
  let lan = false;
  for (let i = 0; i < rest.length; ++i) {
    if (rest[i] === '--lan') lan = true;
    else if (rest[i] === '--port' && /^\d{1,5}$/.test(rest[i + 1] || '')) port = Number(rest[++i]);
    else {
      console.error(`web-serve: unknown option ${JSON.stringify(rest[i])}`);
      process.exit(2);
    }
  }
  const server = http.createServer(createHandler(dir));
  const host = lan ? '0.0.0.0' : '127.0.0.1';
  server.listen(port, host, () => {
    console.log(`web: serving ${path.resolve(dir)}`);
    console.log(`  on this machine: http://localhost:${port}/`);
    if (lan) {
      for (const addrs of Object.values(os.networkInterfaces()))
        for (const a of addrs || [])
          if (a.family === 'IPv4' && !a.internal) console.log(`  on a phone on the same network: http://${a.address}:${port}/`);
    } else {
      console.log('  (this machine only; --lan serves the local network too and prints the address for a phone)');
    }
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
