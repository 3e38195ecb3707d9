// The browser build played in Chromium as a phone (touch, a phone's screen): it draws the menu, takes taps
// and drags, passes gates, and keeps the profile over a reload. Run by `scripts/web.sh test` on build/web;
// the files beside this one check storage, delivery and the page itself.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { assertDrawn, drag, kProfile, kStoredBack, launch, open as openPage, phone, profileLine, startServer, tapObject } from './helpers.mjs';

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

test('a phone plays by touch, and a reload keeps the profile', async () => {
  const context = await browser.newContext({ ...phone });
  // An injected clock, so the visit after the reload comes two hours later (time for a welcome-back reward);
  // test options play on a test profile, here a named one that lasts over the reload.
  const { page, log } = await open(context, '?trace&seed=7&clock=2026-12-23T10:00:00%2B00:00&profile=touch');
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
  await page.waitForTimeout(800);  // the dialog drops into place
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
  await page.goto(base + '?trace&seed=7&clock=2026-12-23T12:00:00%2B00:00&profile=touch');
  const again = profileLine(await log.waitFor(kProfile, 30000, mark));
  await log.waitFor(kStoredBack, 1000, mark);
  assert.equal(again.level, played.level);
  assert.equal(again.gems, played.gems);
  assert.equal(again.sound, 'Off');
  // The kept stamp says the player was away two hours: the welcome-back panel shows.
  assert.equal(await page.evaluate(() => Module.ccall('web_locate', 'number', ['string'], ['Canvas/WelcomeBack'])), 1);
  await context.close();
});

test('a level won in the page is still won after a reload', async () => {
  const context = await browser.newContext({ ...phone });
  const { page, log } = await open(context, '?trace&seed=3&autopilot=win&profile=won');
  await log.waitFor(kProfile, 30000);
  // The autopilot taps to play, steers to the right answers and taps Next after the finish.
  await log.waitFor(/"event":"pref","key":"currentLevel","value":1\b/, 150000);
  const gems = log.lastPref('totalGems');
  assert.ok(gems > 0, 'the won level paid gems');
  const fps = log.lines.filter((l) => l.startsWith('web: ') && l.includes(' fps'));
  for (const l of fps) console.log('# ' + l);
  const mark = log.lines.length;
  await page.goto(base + '?trace&profile=won');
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
