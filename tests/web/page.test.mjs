// The page itself: no inline script or handler and a strict policy that the game runs under, nothing
// warned on the console by our page or program during a normal load, and sound made at the first touch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, open, phone, root, startServer } from './helpers.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('the page has no inline script or handler and a strict policy', () => {
  const html = fs.readFileSync(path.join(root, 'index.html'), 'utf8');
  for (const tag of html.match(/<script\b[^>]*>/g)) assert.match(tag, /\bsrc="[^"]+"/, `${tag} is not inline`);
  assert.doesNotMatch(html, /<script\b[^>]*>[^<\s]/, 'no script text in the page');
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i, 'no handler attributes');
  assert.doesNotMatch(html, /<style\b|\sstyle\s*=/i, 'no inline style');
  const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/)[1];
  assert.match(policy, /(^|; )script-src 'self' 'wasm-unsafe-eval'(;|$)/);
  assert.match(policy, /(^|; )default-src 'self'(;|$)/);
  assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*/);
});

test('a normal load runs under the policy with no warning from our page or program, and sound starts at the first touch', async () => {
  const context = await browser.newContext({ ...phone });
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    window.__audioContexts = [];
    const Real = window.AudioContext;
    window.AudioContext = function (...args) {
      const ctx = new Real(...args);
      window.__audioContexts.push(ctx);
      return ctx;
    };
    window.AudioContext.prototype = Real.prototype;
  });
  const { page, log } = await open(context, server.base, '');
  await log.waitFor(/^web: first frame/, 30000);
  await page.waitForTimeout(3000);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.equal(await page.evaluate(() => window.__audioContexts.length), 0, 'no audio context before a touch');
  const ours = (w) => w.includes(server.base) || /^(warning|error): (web|prefs|sound|\[)/.test(w);
  const browserOwn = (w) => /GPU stall due to ReadPixels|Automatic fallback to software WebGL/.test(w);
  assert.deepEqual(log.warnings.filter((w) => ours(w) && !browserOwn(w)), [], 'nothing warned');
  assert.equal(await page.isHidden('#test-note'), true, 'no test note on a player\'s load');

  await page.touchscreen.tap(200, 500);
  await page.waitForFunction(() => window.__audioContexts.length === 1 && window.__audioContexts[0].state === 'running', null, { timeout: 10000 });
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.__audioContexts.length), 1, 'one audio context');
  assert.deepEqual(log.warnings.filter((w) => /AudioContext was not allowed to start/.test(w)), []);
  assert.deepEqual(log.warnings.filter((w) => ours(w) && !browserOwn(w)), [], 'nothing warned');
  await context.close();
});
