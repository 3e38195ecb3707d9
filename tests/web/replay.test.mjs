// Runs recorded headless on the desktop (glibc, gcc) play the same game in the page (WebAssembly, the
// browser's C library): each replay of the corpus gives, in Chromium, the recorded trace and the recorded
// physics state at every level end, bit for bit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { createHandler } from '../../scripts/web-serve.mjs';
import { drag, launch, open as openPage, phone, root, startServer, tapObject } from './helpers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const corpus = path.resolve(here, '..', 'replays');

let server;
let browser;

before(async () => {
  const game = createHandler(root);
  // The corpus beside the page, as a player's file would be.
  server = await startServer((req, res) => {
    const name = new URL(req.url, 'http://localhost').pathname.match(/^\/replays\/([A-Za-z0-9_-]+\.replay)$/);
    if (!name) return game(req, res);
    const file = path.join(corpus, name[1]);
    if (!fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const kEnded = /^web: replay ended after (\d+) frames, status (\d+), trace ([0-9a-f]{16}) \(recorded ([0-9a-f]{16}|none)\)$/;

// Every replay of the corpus (each level won and lost by the autopilot, and the scripted run): a few pages,
// each playing its share one after another (a page start costs more than a level's replay).
test('the recorded runs replay in the page to the same trace and level ends', async () => {
  const context = await browser.newContext({ ...phone });
  try {
    const names = fs.readdirSync(corpus).filter((f) => f.endsWith('.replay')).map((f) => f.slice(0, -'.replay'.length)).sort();
    assert.ok(names.length >= 3 && names.includes('scripted'), names.join(' '));
    const pages = Number(process.env.REPLAY_PAGES || 4);
    const shares = Array.from({ length: pages }, (_, k) => names.filter((_, i) => i % pages === k)).filter((s) => s.length);
    const played = new Set();
    await Promise.all(shares.map(async (share) => {
      const list = share.map((n) => `replays/${n}.replay`).join(',');
      const { page, log } = await openPage(context, server.base, `?replay=${list}&trace&ends`);
      let from = 0;
      for (const name of share) {
        await log.waitFor(new RegExp(`^web: replay replays/${name}\\.replay$`), 120000, from);
        const m = await log.waitFor(kEnded, 120000, from);
        const at = log.lines.findIndex((l, i) => i >= from && kEnded.test(l));
        const mine = log.lines.slice(from, at);
        from = at + 1;
        assert.equal(m[2], '0', `${name}: status`);
        assert.equal(m[3], m[4], `${name}: the page's trace differs from the recorded one`);
        const ends = mine.filter((l) => l.startsWith('end ')).join('\n');
        assert.equal(ends, fs.readFileSync(path.join(corpus, `${name}.ends`), 'utf8').trim(), `${name}: level ends`);
        played.add(name);
      }
      await page.close();
    }));
    assert.equal(played.size, names.length);
  } finally {
    await context.close();
  }
});

test('a replay the page cannot fetch is named on the console, and nothing plays', async () => {
  const context = await browser.newContext({ ...phone });
  try {
    const { page, log } = await openPage(context, server.base, '?replay=replays/no-such.replay');
    await log.waitFor(/^web: cannot fetch the replay replays\/no-such\.replay: Error: HTTP 404$/, 30000);
    assert.ok(!log.has(/^\{"frame"/), 'no trace of a run');
    await page.close();
  } finally {
    await context.close();
  }
});

// The other way: a run played by touch in the page as a phone, recorded there, replays headless on the
// desktop builds (gcc, and clang where built) to the trace the page wrote, frame for frame. Needs the
// desktop runner (scripts/test.sh builds it; RUNNER=... names another).
const runner = process.env.RUNNER || path.resolve(here, '..', '..', 'build', 'ci', 'runner');
// The clang build too, where scripts/determinism.sh has made it. DESKTOP_RUNNERS (scripts/test.sh: the gcc
// and the clang build) names the runners that must all be there.
const top = path.resolve(here, '..', '..');
const required = (process.env.DESKTOP_RUNNERS || '').split(/\s+/).filter(Boolean).map((r) => path.resolve(top, r));
for (const r of required) assert.ok(fs.existsSync(r), `no desktop runner at ${r}`);
const runners = required.length ? required : [runner, path.resolve(top, 'build', 'clang', 'runner')].filter((r) => fs.existsSync(r));
test('a run recorded in the page by touch replays headless on the desktop to the same trace', { skip: !runners.length && 'no desktop runner' }, async () => {
  const context = await browser.newContext({ ...phone });
  try {
    const { page, log } = await openPage(context, server.base, '?record&trace&seed=5');
    await log.waitFor(/^web: first frame/, 30000);
    let mark = log.lines.length;
    await tapObject(page, 'Canvas/Menu/TapToPlay');
    await log.waitFor(/"object":"Canvas\/Menu\/TapToPlay"/, 10000, mark);
    const { width: w, height: h } = phone.viewport;
    const sweep = [];
    for (let i = 0; i <= 10; ++i) sweep.push([w * (0.5 - 0.03 * i), h * 0.7]);
    for (let i = 0; i <= 20; ++i) sweep.push([w * (0.2 + 0.03 * i), h * 0.7]);
    await drag(page, sweep);
    mark = log.lines.length;
    await log.waitFor(/"event":"sound","name":"DoorPass"/, 30000);
    const text = await page.evaluate(() => Module.ccall('web_replay_text', 'string', [], []));
    // The console lines of the frames recorded so far arrive a little after them.
    await page.waitForTimeout(1500);
    assert.match(text, /^runner-replay 1\n/);
    const frames = Number(text.match(/^end (\d+)$/m)[1]);
    assert.ok(frames > 60, `${frames} frames recorded`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'runner-page-replay-'));
    try {
      fs.writeFileSync(path.join(dir, 'page.replay'), text);
      // The page went on after the recording was taken: compare what both have, up to its last frame.
      const upTo = (l) => Number(JSON.parse(l).frame) <= frames;
      const inPage = log.lines.filter((l) => l.startsWith('{"frame"') && upTo(l));
      assert.ok(inPage.some((l) => l.includes('"name":"DoorPass"')));
      for (const bin of runners) {
        const trace = path.join(dir, 'desktop.jsonl');
        const out = execFileSync(bin, ['--headless', '--replay', path.join(dir, 'page.replay'), '--trace', trace],
          { encoding: 'utf8', env: { ...process.env, HOME: dir, XDG_DATA_HOME: dir } });
        const played = fs.readFileSync(trace, 'utf8').trim().split('\n').filter((l) => upTo(l) && !l.includes('"event":"quit"'));
        // The desktop's run ends with its quit step at the last frame; the page's has not quit.
        const lastFrame = (l) => Number(JSON.parse(l).frame) === frames;
        assert.deepEqual(played.filter((l) => !lastFrame(l)), inPage.filter((l) => !lastFrame(l)), `${bin}: ${out}`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    await page.close();
  } finally {
    await context.close();
  }
});

// The level the cross run plays: the first of the game's levels (in the scene's order) with a quiz, whose
// windows are glass panes.
function quizLevel() {
  const assets = path.resolve(here, '..', '..', 'assets');
  const scene = fs.readFileSync(path.join(assets, 'scenes', 'game.json'), 'utf8');
  const files = [...scene.matchAll(/"include":\s*"(levels\/[^"]+\.json)"/g)].map((m) => m[1]);
  const i = files.findIndex((f) => /Quiz/.test(fs.readFileSync(path.join(assets, f), 'utf8')));
  assert.ok(i >= 0, 'a level with a quiz');
  return i + 1;
}

// A finger that follows the autopilot's (?guide): taps, a drag held through the level, lifted at its end.
async function followPilot(page, cdp) {
  const actions = JSON.parse(await page.evaluate(() => Module.ccall('web_pilot_actions', 'string', [], [])));
  // Moves between a down and an up come to the last of them: a finger reports where it is.
  for (let i = 0; i < actions.length; ++i) {
    const [kind, x, y] = actions[i];
    if (kind === 'm' && i + 1 < actions.length && actions[i + 1][0] === 'm') continue;
    const type = kind === 'd' ? 'touchStart' : kind === 'm' ? 'touchMove' : 'touchEnd';
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  }
}

// The cross run: a level played by touch in the page as a phone (the test's finger follows the
// autopilot's: the tap to play, a drag steering through the gates and a quiz, whose glass window breaks,
// to the level won), recorded there, replays headless on the desktop builds (gcc, and clang where built)
// to the page's trace byte for byte and the page's physics state at the level's end.
test('a level won by touch in the page replays headless on the desktop to the same trace and level end', { skip: !runners.length && 'no desktop runner' }, async () => {
  const context = await browser.newContext({ ...phone });
  try {
    const level = quizLevel();
    const { page, log } = await openPage(context, server.base, `?trace&ends&seed=7&autopilot=win&guide&level=${level}`);
    await log.waitFor(/^web: first frame/, 30000);
    const cdp = await context.newCDPSession(page);
    const end = Date.now() + 240000;
    while (!log.has(/^end 1 level /)) {
      assert.ok(Date.now() < end, 'the level ended within four minutes; last lines:\n' + log.lines.slice(-5).join('\n'));
      await followPilot(page, cdp);
      await page.waitForTimeout(10);
    }
    await cdp.detach();
    const pageEnd = log.lines.find((l) => /^end 1 level /.test(l));
    assert.match(pageEnd, / complete /, 'the level was won');
    const text = await page.evaluate(() => window.runnerReplay.text('current'));
    await page.waitForTimeout(1500);
    const frames = Number(text.match(/^end (\d+)$/m)[1]);
    const inPage = log.lines.filter((l) => l.startsWith('{"frame"') && Number(JSON.parse(l).frame) < frames - 1);
    // What the run had: the page's touches, gates, a quiz answered through its glass, the win.
    assert.ok(/^d [\d.]+ [\d.]+$/m.test(text) && (text.match(/^m /gm) || []).length > 20, 'touches and drags recorded');
    for (const want of ['"name":"DoorPass"', '"event":"glass"', '"text":"Correct"', '"name":"Win"'])
      assert.ok(inPage.some((l) => l.includes(want)), `the run has ${want}`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'runner-cross-'));
    try {
      fs.writeFileSync(path.join(dir, 'page.replay'), text);
      for (const bin of runners) {
        const trace = path.join(dir, 'desktop.jsonl');
        const ends = path.join(dir, 'desktop.ends');
        const out = execFileSync(bin, ['--headless', '--replay', path.join(dir, 'page.replay'), '--trace', trace, '--physics-hash', ends],
          { encoding: 'utf8', env: { ...process.env, HOME: dir, XDG_DATA_HOME: dir } });
        const played = fs.readFileSync(trace, 'utf8').trim().split('\n').filter((l) => Number(JSON.parse(l).frame) < frames - 1);
        assert.deepEqual(played, inPage, `${bin}: ${out}`);
        assert.equal(fs.readFileSync(ends, 'utf8').trim(), pageEnd, `${bin}: the physics state at the level's end`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    await page.close();
  } finally {
    await context.close();
  }
});
