// The profile in the browser: one tab plays it at a time, the newest stored state wins, a damaged copy or
// log never costs the stored profile (and a reset one is told on screen), leaving on "Level complete!"
// keeps the win, and test options never touch the player's own profile.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import path from 'node:path';
import { assertDrawn, kProfile, launch, locate, open as openPage, phone, profileLine, shots, startServer, tapObject } from './helpers.mjs';

let server;
let base;
let browser;

before(async () => {
  server = await startServer();
  base = server.base;
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const open = (context, query) => openPage(context, base, query);
// A page of the same site without the game: going there is the game's page going away, and its
// localStorage is the game's.
const aside = (page) => page.goto(base + 'manifest.webmanifest');
const copyKey = (name) => `runner-profile-copy:/test-profiles/${name}`;
const b64 = (bytes) => Buffer.from(bytes).toString('base64');
function garbage(n, seed = 13) {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; ++i) out[i] = (i * 7919 + seed) & 0xff;
  return out;
}

test('a second tab is told the game is open elsewhere, starts once the first has gone, and the newer win survives', async () => {
  const context = await browser.newContext({ ...phone });
  const a = await open(context, '?trace&seed=3&autopilot=win&profile=tabs');
  await a.log.waitFor(kProfile, 30000);
  const b = await open(context, '?trace&profile=tabs');
  await b.log.waitFor(/^web: the game is open in another tab/, 10000);
  assert.equal(await b.page.textContent('#status'), 'The game is open in another tab');
  assert.ok(!b.log.has(kProfile), 'the second tab did not start the game');
  await a.page.bringToFront();  // a tab behind another gets few frames
  // The first tab wins level 1 and closes; the second starts by itself, with the win.
  await a.log.waitFor(/"event":"pref","key":"currentLevel","value":1\b/, 150000);
  const gems = a.log.lastPref('totalGems');
  await a.page.waitForTimeout(500);
  await a.page.close({ runBeforeUnload: true });
  await b.log.waitFor(/^web: the other tab has closed; starting$/, 10000);
  const seen = profileLine(await b.log.waitFor(kProfile, 30000));
  assert.equal(seen.level, 1);
  assert.equal(seen.gems, gems);
  await b.page.close({ runBeforeUnload: true });
  const c = await open(context, '?trace&profile=tabs');
  const last = profileLine(await c.log.waitFor(kProfile, 30000));
  assert.equal(last.level, 1);
  assert.equal(last.gems, gems);
  await context.close();
});

test('an older copy left behind never replaces newer progress', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '?profile=older');
  await log.waitFor(kProfile, 30000);
  await aside(page);
  const older = await page.evaluate((k) => localStorage.getItem(k), copyKey('older'));
  assert.ok(JSON.parse(older).gen > 0, 'the copy carries a generation');
  // Newer progress: the sound turned off in the settings.
  let mark = log.lines.length;
  await page.goto(base + '?profile=older');
  await log.waitFor(kProfile, 30000, mark);
  await tapObject(page, 'Canvas/Menu/SettingsButton');
  await page.waitForTimeout(800);
  await tapObject(page, 'Canvas/Menu/Settings/Sound');
  await page.waitForTimeout(1500);
  await aside(page);
  // The older copy comes back into localStorage (as a copy another tab or an earlier visit leaves).
  await page.evaluate(([k, v]) => localStorage.setItem(k, v), [copyKey('older'), older]);
  mark = log.lines.length;
  await page.goto(base + '?profile=older');
  const seen = profileLine(await log.waitFor(kProfile, 30000, mark));
  assert.equal(seen.sound, 'Off');
  assert.ok(log.has(/^web: the stored profile \(generation \d+\) is as new as the copy the last visit left/, mark));
  await context.close();
});

test('a damaged copy is dropped and the stored profile kept; a damaged store or log is moved aside and the player told once', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '?profile=damage');
  await log.waitFor(kProfile, 30000);
  await tapObject(page, 'Canvas/Menu/SettingsButton');
  await page.waitForTimeout(800);
  await tapObject(page, 'Canvas/Menu/Settings/Sound');
  await page.waitForTimeout(1500);
  await aside(page);
  const good = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), copyKey('damage')));
  const db = good.files['profile.db'];
  const gen = 1e9;  // newer than anything stored: only its damage can keep it out
  const cases = [
    ['not a copy at all', '{"gen": 5, "fi'],
    ['bad base64', JSON.stringify({ gen, files: { 'profile.db': '@@not base64@@' } })],
    ['garbage bytes for the store', JSON.stringify({ gen, files: { 'profile.db': b64(garbage(4096)) } })],
    ['a name leading out of the folder', JSON.stringify({ gen, files: { 'profile.db': db, '../assets/scenes/game.json': b64(Buffer.from('{}')) } })],
    ['a name with a folder in it', JSON.stringify({ gen, files: { 'profile.db': db, 'x/y': b64(Buffer.from('1')) } })],
    ['no store in it', JSON.stringify({ gen, files: { other: b64(Buffer.from('1')) } })],
  ];
  for (const [what, copy] of cases) {
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [copyKey('damage'), copy]);
    const mark = log.lines.length;
    await page.goto(base + '?profile=damage');
    const seen = profileLine(await log.waitFor(kProfile, 30000, mark));
    assert.equal(seen.sound, 'Off', `${what}: the stored profile is kept`);
    assert.ok(log.has(/^web: the copy of the profile the last visit left cannot be read \(.+\); dropped it and kept the stored profile$/, mark), what);
    assert.equal(await locate(page, 'Canvas/ProfileNotice'), null, `${what}: nothing was reset`);
    await assertDrawn(page, 'damaged-copy.png');  // the game's own scene is untouched
    await aside(page);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), copyKey('damage')) === copy, false, `${what}: the copy is gone`);
  }

  // A copy that reads but holds a damaged store, or a log that is no log (all the progress was in it): the
  // store moves it aside, says so, starts afresh, and the player is told on screen, that once.
  const sqliteHeader = Buffer.concat([Buffer.from('SQLite format 3\0'), Buffer.from(garbage(4096 - 16, 99))]);
  const resets = [
    ['a damaged store', { 'profile.db': b64(sqliteHeader) }, /^(\[warning\] )?prefs: \/test-profiles\/damage\/profile\.db was damaged \(.*\); moved it to \/test-profiles\/damage\/profile\.db\.corrupt-\S+ and started a fresh store$/],
    ['an unreadable log', { 'profile.db': '', 'profile.db-wal': b64(garbage(8192)) }, /^(\[warning\] )?prefs: the log of \/test-profiles\/damage\/profile\.db cannot be read \(not a log's header\); moved it to \/test-profiles\/damage\/profile\.db\.corrupt-\S+-wal, the changes in it are lost$/],
  ];
  for (const [i, [what, files, said]] of resets.entries()) {
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [copyKey('damage'), JSON.stringify({ gen: gen * (2 + i), files })]);
    let mark = log.lines.length;
    await page.goto(base + '?profile=damage');
    const seen = profileLine(await log.waitFor(kProfile, 30000, mark));
    assert.equal(seen.level, 0, what);
    assert.equal(seen.sound, '-', `${what}: a fresh store`);
    assert.ok(log.has(said, mark), `${what}: what was moved aside is logged:\n${log.lines.slice(mark).filter((l) => /prefs|web:/.test(l)).join('\n')}`);
    assert.ok(await locate(page, 'Canvas/ProfileNotice/Text'), `${what}: the player is told`);
    await page.screenshot({ path: path.join(shots, 'reset-notice.png') });
    mark = log.lines.length;
    await page.goto(base + '?profile=damage');
    await log.waitFor(kProfile, 30000, mark);
    await page.waitForTimeout(500);
    assert.equal(await locate(page, 'Canvas/ProfileNotice'), null, `${what}: told once`);
    await aside(page);
  }
  await context.close();
});

test('leaving the game on "Level complete!" stores the next level and pays the level reward in full', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '?trace&seed=3&autopilot=win&profile=leave');
  const start = profileLine(await log.waitFor(kProfile, 30000));
  assert.equal(start.level, 0);
  await log.waitFor(/"event":"analytics","status":"Complete"/, 150000);
  // The screen shows 2 s after the finish; its Next control (which the autopilot would tap) 3.5 s later.
  // Wait by the clock, not by a count of looks: on a loaded machine each look can take a second.
  const until = Date.now() + 30000;
  while (Date.now() < until && !(await locate(page, 'Canvas/LevelComplete/RewardCount'))) await page.waitForTimeout(50);
  await page.waitForTimeout(500);
  assert.equal(log.lastPref('currentLevel'), undefined, 'Next was not pressed');
  assert.ok(await locate(page, 'Canvas/LevelComplete/RewardCount'), 'the level-complete screen is up');
  const gems = log.lastPref('totalGems') ?? 0;
  await aside(page);
  const again = await open(context, '?trace&profile=leave');
  const seen = profileLine(await again.log.waitFor(kProfile, 30000));
  assert.equal(seen.level, 1);
  assert.equal(seen.gems, gems + 100, 'level 1 pays 0 x 10 + 100');
  await context.close();
});

test('test options run on a profile of their own, never the player\'s, and the page says so', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '');
  const mine = profileLine(await log.waitFor(kProfile, 30000));
  assert.equal(await page.isHidden('#test-note'), true);
  for (const query of ['?clock=2030-01-01T00:00:00Z', '?trace&seed=9&autopilot=win', '?profile=bad/name&clock=2030-01-01T00:00:00Z']) {
    const mark = log.lines.length;
    await page.goto(base + query);
    await log.waitFor(kProfile, 30000, mark);
    assert.match(await page.textContent('#test-note'), /^Test run: a temporary profile, not the player’s$/, query);
    if (query.includes('autopilot')) await log.waitFor(/"event":"sound","name":"DoorPass"/, 60000, mark);  // it plays
    else await page.waitForTimeout(2000);  // the welcome-back reward for years away is offered on the test profile
  }
  const mark = log.lines.length;
  await page.goto(base + '?profile=kept');
  await log.waitFor(kProfile, 30000, mark);
  assert.match(await page.textContent('#test-note'), /^Test run: test profile “kept”, not the player’s$/);
  const again = log.lines.length;
  await page.goto(base);
  const after = profileLine(await log.waitFor(kProfile, 30000, again));
  assert.equal(after.level, mine.level);
  assert.equal(after.gems, mine.gems);
  assert.equal(await page.isHidden('#test-note'), true);
  await context.close();
});
