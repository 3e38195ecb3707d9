// The browser build played in Chromium as a phone (touch, a phone's screen): it draws the menu, takes taps
// and drags, passes gates, and keeps the profile over a reload. Run by `scripts/web.sh test` on build/web.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, devices } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.WEB_ROOT || path.join(here, '..', '..', 'build', 'web'));
const phone = devices['Pixel 7'];
const shots = process.env.WEB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'runner-web-'));

let server;
let base;
let browser;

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

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

before(async () => {
  assert.ok(fs.existsSync(path.join(root, 'index.html')), `no web build in ${root} (scripts/web.sh build)`);
  server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    if (p.endsWith('/')) p += 'index.html';
    const file = path.resolve(root, '.' + p);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: findChromium(),
    // WebGL2 on the CPU (no GPU here), and none of the browser's own network traffic.
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The page's console as lines, with waits for a line that matches.
class Console {
  constructor(page) {
    this.lines = [];
    this.errors = [];
    page.on('console', (m) => this.lines.push(m.text()));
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
  // The trace's events of one kind, parsed.
  events(kind, from = 0) {
    return this.lines.slice(from).filter((l) => l.startsWith('{') && l.includes(`"event":"${kind}"`)).map((l) => JSON.parse(l));
  }
  lastPref(key, from = 0) {
    const writes = this.events('pref', from).filter((e) => e.key === key);
    return writes.length ? writes[writes.length - 1].value : undefined;
  }
}

function profileLine(match) {
  const [, level, gems, music, sound, vibration, stamp] = match;
  return { level: Number(level), gems: Number(gems), music, sound, vibration, stamp };
}
const kProfile = /^web: profile level (-?\d+), gems (\S+), music (\S+), sound (\S+), vibration (\S+), stamp (\S+)$/;

async function open(context, query) {
  const page = await context.newPage();
  const log = new Console(page);
  await page.goto(base + query);
  return { page, log };
}

// A screenshot that shows a picture: many colours, and no single one covering nearly all of it.
async function assertDrawn(page, name) {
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

// Touches a UI object where the game draws it, once it has stopped moving (panels slide in).
async function tapObject(page, objectPath) {
  // Still for most of a second: software-drawn frames here can be a quarter of a second apart.
  let last = null;
  let still = 0;
  for (let i = 0; i < 150; ++i) {
    const at = await page.evaluate((p) => (Module.ccall('web_locate', 'number', ['string'], [p]) ? Module.located : null), objectPath);
    still = at && last && Math.abs(at.x - last.x) < 0.5 && Math.abs(at.y - last.y) < 0.5 ? still + 1 : 0;
    if (still >= 6) {
      await page.touchscreen.tap(at.x, at.y);
      return;
    }
    last = at;
    await page.waitForTimeout(120);
  }
  throw new Error(`${objectPath} is not on screen`);
}

// A finger's drag across the screen in steps, as the browser reports a real one.
async function drag(page, points, stepMs = 40) {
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

test('a phone plays by touch, and a reload keeps the profile', async () => {
  const context = await browser.newContext({ ...phone });
  // An injected clock, so the visit after the reload comes two hours later (time for a welcome-back reward).
  const { page, log } = await open(context, '?trace&seed=7&clock=2026-12-23T10:00:00%2B00:00');
  const first = await log.waitFor(/^web: first frame (\d+) ms/, 30000);
  console.log(`# first frame ${first[1]} ms after navigation`);
  const start = profileLine(await log.waitFor(kProfile));
  assert.equal(start.level, 0);
  await assertDrawn(page, 'menu.png');
  const { width: w, height: h } = phone.viewport;

  // Settings: open the panel, turn the sound off, close it.
  let mark = log.lines.length;
  await tapObject(page, 'Canvas/Menu/SettingsButton');
  await log.waitFor(/"event":"ui","action":"click","object":"Canvas\/Menu\/SettingsButton"/, 10000, mark);
  mark = log.lines.length;
  await tapObject(page, 'Canvas/Menu/Settings/Sound');
  await log.waitFor(/"event":"pref","key":"Sound","value":"Off"/, 10000, mark);
  await tapObject(page, 'Canvas/Menu/SettingsButton');
  await page.waitForTimeout(800);

  // Tap to play, then steer with a finger: left, right, back to the middle.
  mark = log.lines.length;
  await tapObject(page, 'Canvas/Menu/TapToPlay');
  await log.waitFor(/"object":"Canvas\/Menu\/TapToPlay"/, 10000, mark);
  const sweep = [];
  for (let i = 0; i <= 10; ++i) sweep.push([w * (0.5 - 0.03 * i), h * 0.7]);
  for (let i = 0; i <= 20; ++i) sweep.push([w * (0.2 + 0.03 * i), h * 0.7]);
  for (let i = 0; i <= 10; ++i) sweep.push([w * (0.8 - 0.03 * i), h * 0.7]);
  await drag(page, sweep);
  // The first pair of gates passes a few seconds in.
  await log.waitFor(/"event":"sound","name":"DoorPass"/, 30000, mark);
  await assertDrawn(page, 'run.png');
  const played = { level: log.lastPref('currentLevel') ?? start.level, gems: log.lastPref('totalGems') ?? start.gems };

  // A reload is the page going away (the quit step, the copy of the profile) and a fresh start from the
  // stored profile, here two hours later.
  mark = log.lines.length;
  await page.goto(base + '?trace&seed=7&clock=2026-12-23T12:00:00%2B00:00');
  const again = profileLine(await log.waitFor(kProfile, 30000, mark));
  await log.waitFor(/^web: the profile came back from the copy the last visit left$/, 1000, mark);
  assert.equal(again.level, played.level);
  assert.equal(again.gems, played.gems);
  assert.equal(again.sound, 'Off');
  // The kept stamp says the player was away two hours: the welcome-back panel shows.
  assert.equal(await page.evaluate(() => Module.ccall('web_locate', 'number', ['string'], ['Canvas/WelcomeBack'])), 1);
  await context.close();
});

test('a level won in the page is still won after a reload', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '?trace&seed=3&autopilot=win');
  await log.waitFor(kProfile, 30000);
  // The autopilot taps to play, steers to the right answers and taps Next after the finish.
  await log.waitFor(/"event":"pref","key":"currentLevel","value":1\b/, 150000);
  const gems = log.lastPref('totalGems');
  assert.ok(gems > 0, 'the won level paid gems');
  const fps = log.lines.filter((l) => l.startsWith('web: ') && l.includes(' fps'));
  for (const l of fps) console.log('# ' + l);
  const mark = log.lines.length;
  await page.goto(base + '?trace');
  const again = profileLine(await log.waitFor(kProfile, 30000, mark));
  assert.equal(again.level, 1);
  assert.equal(again.gems, gems);
  await context.close();
});

test('the installed game starts offline from the service worker', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '');
  await log.waitFor(/^web: first frame/, 30000);
  // The manifest names the icons and a full-screen portrait app.
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
  // Once the worker has cached the game, the network can go.
  await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    while (!reg.active || reg.active.state !== 'activated') await new Promise((r) => setTimeout(r, 50));
  });
  await context.setOffline(true);
  const mark = log.lines.length;
  await page.reload();
  await log.waitFor(/^web: first frame/, 30000, mark);
  await assertDrawn(page, 'offline.png');
  await context.close();
});
