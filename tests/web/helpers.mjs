// What the browser tests share: the build served by the game's own server (scripts/web-serve.mjs), Chromium
// as a phone, the page's console as lines, and touches where the game draws its controls.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, devices } from 'playwright-core';
import { createHandler } from '../../scripts/web-serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(process.env.WEB_ROOT || path.join(here, '..', '..', 'build', 'web'));
export const phone = devices['Pixel 7'];
export const shots = process.env.WEB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'runner-web-'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

// A server on 127.0.0.1 whose handler can be swapped (a new build over an old one at the same address).
export async function startServer(handler = createHandler(root)) {
  assert.ok(fs.existsSync(path.join(root, 'index.html')), `no web build in ${root} (scripts/web.sh build)`);
  const s = { handler };
  s.server = http.createServer((req, res) => s.handler(req, res));
  await new Promise((resolve) => s.server.listen(0, '127.0.0.1', resolve));
  s.base = `http://127.0.0.1:${s.server.address().port}/`;
  s.close = () => new Promise((resolve) => s.server.close(resolve));
  return s;
}

export async function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    // WebGL2 on the CPU (no GPU here), and none of the browser's own network traffic.
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
  });
}

// The page's console as lines, with waits for a line that matches.
export class Console {
  constructor(page) {
    this.lines = [];
    this.warnings = [];
    this.errors = [];
    page.on('console', (m) => {
      this.lines.push(m.text());
      if (m.type() === 'warning' || m.type() === 'error') this.warnings.push(`${m.type()}: ${m.text()} (${m.location().url})`);
    });
    page.on('pageerror', (e) => this.errors.push(e.message));
  }
  async waitFor(pattern, timeout = 20000, from = 0) {
    const end = Date.now() + timeout;
    for (;;) {
      for (let i = from; i < this.lines.length; ++i) {
        const m = this.lines[i].match(pattern);
        if (m) return m;
      }
      if (this.errors.length) throw new Error('the page failed: ' + this.errors.join('; '));
      if (Date.now() > end) throw new Error(`no console line like ${pattern} within ${timeout} ms; last lines:\n` + this.lines.slice(-8).join('\n'));
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  has(pattern, from = 0) { return this.lines.slice(from).some((l) => pattern.test(l)); }
  // The trace's events of one kind, parsed.
  events(kind, from = 0) {
    return this.lines.slice(from).filter((l) => l.startsWith('{') && l.includes(`"event":"${kind}"`)).map((l) => JSON.parse(l));
  }
  lastPref(key, from = 0) {
    const writes = this.events('pref', from).filter((e) => e.key === key);
    return writes.length ? writes[writes.length - 1].value : undefined;
  }
}

export const kProfile = /^web: profile level (-?\d+), gems (\S+), music (\S+), sound (\S+), vibration (\S+), stamp (\S+)$/;
export function profileLine(match) {
  const [, level, gems, music, sound, vibration, stamp] = match;
  return { level: Number(level), gems: Number(gems), music, sound, vibration, stamp };
}
// The stored profile came back: either from IndexedDB (as new as the copy) or from the copy the last visit left.
export const kStoredBack = /^web: (the profile came back from the copy the last visit left|the stored profile \(generation \d+\) is as new as the copy)/;

export async function open(context, base, query = '') {
  const page = await context.newPage();
  const log = new Console(page);
  await page.goto(base + query);
  return { page, log };
}

// A screenshot that shows a picture: many colours, and no single one covering nearly all of it.
export async function assertDrawn(page, name) {
  const png = await page.screenshot({ path: path.join(shots, name) });
  const stats = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4 * 7) {
      const k = (d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | d[i + 2] >> 3;
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    return { colours: counts.size, top: Math.max(...counts.values()) / Math.ceil(d.length / 28) };
  }, png.toString('base64'));
  assert.ok(stats.colours > 50 && stats.top < 0.8, `${name} looks empty: ${JSON.stringify(stats)}`);
}

export async function locate(page, objectPath) {
  return page.evaluate((p) => (Module.ccall('web_locate', 'number', ['string'], [p]) ? Module.located : null), objectPath);
}

// Touches a UI object where the game draws it, once it has stopped moving (panels slide in).
export async function tapObject(page, objectPath) {
  // Still for most of a second and a dozen frames: software-drawn frames here can be a quarter of a second apart.
  let last = null;
  let still = 0;
  for (let i = 0; i < 150; ++i) {
    const at = await locate(page, objectPath);
    still = at && last && Math.abs(at.x - last.x) < 0.5 && Math.abs(at.y - last.y) < 0.5 ? still + 1 : 0;
    if (still >= 6) {
      await page.touchscreen.tap(at.x, at.y);
      return;
    }
    last = at;
    // Two of the page's frames at least between looks: on a loaded machine a frame can take a second, and
    // a panel that has not been drawn again has not stopped.
    await page.waitForTimeout(120);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  throw new Error(`${objectPath} is not on screen`);
}

// A finger's drag across the screen in steps, as the browser reports a real one.
export async function drag(page, points, stepMs = 40) {
  const cdp = await page.context().newCDPSession(page);
  const [first, ...rest] = points;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: first[0], y: first[1] }] });
  for (const [x, y] of rest) {
    await new Promise((r) => setTimeout(r, stepMs));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}
