// Runs recorded headless on the desktop (glibc, gcc) play the same game in the page (WebAssembly, the
// browser's C library): each replay of the corpus gives, in Chromium, the recorded trace and the recorded
// physics state at every level end, bit for bit.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { createHandler } from '../../scripts/web-serve.mjs';
import { launch, open as openPage, phone, root, startServer } from './helpers.mjs';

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

test('the recorded runs replay in the page to the same trace and level ends', async () => {
  const context = await browser.newContext({ ...phone });
  try {
    // Wins and losses, the bridge and the water, and the scripted run.
    for (const name of ['level1-win', 'level3-lose', 'level5-win', 'level6-win', 'level7-lose', 'scripted']) {
      const { page, log } = await openPage(context, server.base, `?replay=replays/${name}.replay&trace&ends`);
      const m = await log.waitFor(kEnded, 120000);
      assert.equal(m[2], '0', `${name}: status`);
      assert.equal(m[3], m[4], `${name}: the page's trace differs from the recorded one`);
      const ends = log.lines.filter((l) => l.startsWith('end ')).join('\n');
      assert.equal(ends, fs.readFileSync(path.join(corpus, `${name}.ends`), 'utf8').trim(), `${name}: level ends`);
      await page.close();
    }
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
