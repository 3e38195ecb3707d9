// Replays as a player has them: the settings dialog saves the run as a file, and a file picked there or
// dropped on the page plays at its recorded pace, to the trace the run wrote; one of other content is
// refused on the page, saying why.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { assertDrawn, launch, open as openPage, phone, shots, startServer, tapObject } from './helpers.mjs';

let server;
let browser;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'runner-watch-'));

before(async () => {
  server = await startServer();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

const kEnded = /^web: replay ended after (\d+) frames, status (\d+), trace ([0-9a-f]{16})/;
const frameOf = (l) => Number(JSON.parse(l).frame);
const traceLines = (lines) => lines.filter((l) => l.startsWith('{"frame"'));

// The seconds a replay's frames step, as they are written (f BITS [N]).
function recordedSeconds(text) {
  let s = 0;
  const b = Buffer.alloc(4);
  for (const m of text.matchAll(/^f ([0-9a-f]{8})(?: (\d+))?$/gm)) {
    b.writeUInt32BE(parseInt(m[1], 16));
    s += b.readFloatBE(0) * Number(m[2] || 1);
  }
  return s;
}

// Taps a page control (not the game's) where it is drawn, as a finger would.
async function tapElement(page, selector) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, `${selector} is not on the page`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('a run saved from the settings dialog plays again at its pace, to the same trace', async () => {
  const context = await browser.newContext({ ...phone, acceptDownloads: true });
  try {
    const { page, log } = await openPage(context, server.base, '?trace&seed=5');
    await log.waitFor(/^web: first frame/, 30000);
    // The tools are the dialog's, shown only while it is open.
    assert.equal(await page.locator('#replay-tools').isVisible(), false);
    await page.waitForTimeout(1500);
    await tapObject(page, 'Canvas/Menu/SettingsButton');
    await page.locator('#replay-tools').waitFor({ state: 'visible', timeout: 10000 });
    // Inside the dialog's box, below its last row.
    const panel = await page.evaluate(() => (Module.ccall('web_locate', 'number', ['string'], ['Canvas/Menu/Settings']) ? Module.located : null));
    const tools = await page.locator('#replay-tools').boundingBox();
    assert.ok(tools.y > panel.y && tools.y + tools.height < panel.y + panel.height / 2, JSON.stringify({ tools, panel }));
    assert.ok(tools.x > panel.x - panel.width / 2 && tools.x + tools.width < panel.x + panel.width / 2);
    await assertDrawn(page, 'settings-replay-tools.png');
    const saved = page.waitForEvent('download');
    await tapElement(page, '#save-replay');
    const download = await saved;
    assert.match(download.suggestedFilename(), /^runner-\d{8}-\d{4}\.replay$/);
    const file = path.join(dir, download.suggestedFilename());
    await download.saveAs(file);
    const text = zlib.gunzipSync(fs.readFileSync(file)).toString('utf8');
    assert.match(text, /^runner-replay 1\n/);
    const frames = Number(text.match(/^end (\d+)$/m)[1]);
    assert.ok(frames > 30, `${frames} frames`);
    // The page's own clock is the run's: it starts at the real time, and is kept in the file.
    const clock = text.match(/^clock "([^"]+)"$/m)[1];
    assert.ok(Math.abs(Date.parse(clock) - Date.now()) < 120000, `clock ${clock}`);
    await page.waitForTimeout(1000);
    const live = traceLines(log.lines).filter((l) => frameOf(l) < frames - 1);
    assert.ok(live.some((l) => l.includes('"object":"Canvas/Menu/SettingsButton"')), 'the tap on the settings is in the run');

    // Watched: picked in the same dialog; the page starts afresh on it.
    const mark = log.lines.length;
    const started = Date.now();
    await page.setInputFiles('#watch-file', file);
    const m = await log.waitFor(kEnded, 120000, mark);
    const took = (Date.now() - started) / 1000;
    assert.equal(m[1], String(frames));
    assert.equal(m[2], '0');
    assert.match(page.url(), /\?watch&trace$/);
    // At its pace: no quicker than the run took.
    const seconds = recordedSeconds(text);
    assert.ok(took >= seconds * 0.9, `played in ${took} s, recorded ${seconds} s`);
    const watched = traceLines(log.lines.slice(mark)).filter((l) => frameOf(l) < frames - 1);
    assert.deepEqual(watched, live);
    assert.equal(await page.locator('#replay-text').textContent(), 'The replay has ended');
    await tapElement(page, '#replay-back');
    await page.waitForURL((u) => u.search === '', { timeout: 10000 });
    await page.close();
  } finally {
    await context.close();
  }
});

test('a replay dropped on the page that was recorded on other content is refused, saying why', async () => {
  const context = await browser.newContext({ ...phone });
  try {
    const { page, log } = await openPage(context, server.base, '?trace&seed=5');
    await log.waitFor(/^web: first frame/, 30000);
    const text = await page.evaluate(() => window.runnerReplay.text('current'));
    const ours = text.match(/^content ([0-9a-f]{16})$/m)[1];
    const other = text.replace(/^content [0-9a-f]{16}$/m, 'content 0123456789abcdef');
    // Dropped as a file from the desktop is.
    await page.evaluate((body) => {
      const dt = new DataTransfer();
      dt.items.add(new File([body], 'old.replay', { type: 'application/octet-stream' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, other);
    await log.waitFor(/^web: replay refused: recorded on content 0123456789abcdef/, 60000);
    const bar = page.locator('#replay-bar.refused');
    await bar.waitFor({ state: 'visible', timeout: 10000 });
    const said = await page.locator('#replay-text').textContent();
    assert.match(said, /another version of the game's levels/);
    assert.ok(said.includes('0123456789abcdef') && said.includes(ours), said);
    assert.ok(!log.has(kEnded), 'nothing played');
    await page.screenshot({ path: path.join(shots, 'replay-refused.png') });
    await page.close();
  } finally {
    await context.close();
  }
});
