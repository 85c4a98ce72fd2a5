// The web build in the system's chromium: the page starts and draws the
// title, a run played by touch keeps its carrots across a reload, and a
// recording ends the same in the page as on the desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openPage, game, Touch, decodePng, share } from './support.mjs';

const ROOT = path.resolve(import.meta.dirname, '../..');
const SITE = process.env.MD_WEB_SITE || path.join(ROOT, 'build-web/site');
const GAME = process.env.MD_GAME || path.join(ROOT, 'build/meadowdash');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'md-web-test-'));
const recording = path.join(scratch, 'run.input');
let server, browser;

before(async () => {
  server = await serve(SITE, { '/test/run.input': recording });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

const phone = { viewport: { width: 844, height: 390 }, hasTouch: true };

test('the page starts on the title panel with no console error', async () => {
  const context = await browser.newContext(phone);
  const page = await openPage(context, server.url);
  console.log(`navigation to title panel: ${page.titleAfterMs} ms`);
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  await game.waitFrames(page, 30);
  const img = decodePng(await page.screenshot());
  assert.equal(await page.locator('#loading').isVisible(), false, 'the loading cover is gone');
  // The 16:9 game is letterboxed into the 844x390 page between x 0.09 and 0.91.
  const orange = (r, g, b) => r > 200 && g > 80 && g < 200 && b < 100;
  const sky = (r, g, b) => b > 200 && b > r + 40;
  const green = (r, g, b) => g > r + 30 && g > b + 30;
  assert.ok(share(img, [0.38, 0.1, 0.62, 0.3], orange) > 0.15, 'the orange title logo');
  assert.ok(share(img, [0.1, 0.0, 0.3, 0.08], sky) > 0.6, 'the sky behind it');
  assert.ok(share(img, [0.47, 0.58, 0.53, 0.72], green) > 0.5, 'the green play button');
  assert.ok(share(img, [0.1, 0.82, 0.9, 0.9], green) > 0.4, 'the meadow at the bottom');
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Waits until the object is on screen and has stood still (the menus slide in), then taps it.
async function tapWhenSettled(page, touch, objectPath) {
  await game.waitFor(page, objectPath);
  let p = null;
  for (let last = null; ; last = p) {
    await game.waitFrames(page, 20);
    p = await game.pointOf(page, objectPath);
    if (last && p && Math.abs(p.x - last.x) < 0.5 && Math.abs(p.y - last.y) < 0.5) break;
  }
  await touch.tap(1, p, page);
}

// The page's visibility as the browser reports it when the player switches tabs.
async function setHidden(page, hidden) {
  await page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a run played by touch: carrots on the HUD and in the store, paused with the tab, kept across a reload', async () => {
  const context = await browser.newContext(phone);
  let page = await openPage(context, server.url);
  const touch = await Touch.on(page);
  assert.equal(await game.pref(page, 'carrot'), -1, 'a fresh browser profile has no carrots');

  await tapWhenSettled(page, touch, 'Canvas/Title/PlayButton');
  await tapWhenSettled(page, touch, 'Canvas/LevelSelector/Content/Level0');
  await tapWhenSettled(page, touch, 'Canvas/MapSelector/Content/Map0');
  const sprint = await game.waitFor(page, 'Canvas/SprintButton');
  const jump = await game.pointOf(page, 'Canvas/JumpButton');
  await game.waitFrames(page, 150);  // the start countdown

  // One thumb holds sprint, the other taps jump, until carrots are taken.
  await touch.press(1, sprint);
  for (let i = 0; i < 12 && (await game.pref(page, 'carrot')) < 3; ++i) {
    await game.waitFrames(page, 25);
    await touch.tap(2, jump, page, 4);
  }
  await touch.release(1);
  const carrots = await game.pref(page, 'carrot');
  assert.ok(carrots >= 1, `carrots taken (store: ${carrots})`);
  assert.equal(Number(await game.text(page, 'Canvas/Status/CarrotPlate/Count')), carrots, 'the HUD counts them');
  // The first touch let the sound start; a hidden tab pauses the run and the sound.
  const audioState = () => page.evaluate(() => Module.SDL2.audioContext.state);
  assert.equal(await audioState(), 'running');
  await setHidden(page, true);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', null, { timeout: 5000 });
  await setHidden(page, false);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  assert.ok(await game.waitFor(page, 'GameManager/PausePanel/Panel/Resume'), 'the run is paused');

  const kept = {};
  for (const key of ['carrot', 'level0', 'map00', 'sound', 'bunny0']) kept[key] = await game.pref(page, key);
  assert.deepEqual(page.problems, []);

  // The store's copy in the browser storage is written after each commit.
  await page.waitForFunction(() => !Module.mdStoreSyncing(), null, { timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => window.mdStarted, null, { timeout: 30000 });
  for (const [key, value] of Object.entries(kept)) assert.equal(await game.pref(page, key), value, key);
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  await context.close();
});

test('a recording ends with the same result line in the page as on the desktop', async () => {
  const run = args => execFileSync(GAME, ['--headless', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env,
    SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
  const resultOf = text => (text.match(/^result: .*$/m) || [null])[0];
  const recorded = resultOf(run(['--autoplay', '0', '0', '--seed', '11', '--record', recording]));
  const desktop = resultOf(run(['--replay', recording]));
  assert.ok(desktop, 'the desktop replay prints a result line');
  assert.equal(desktop, recorded);

  const context = await browser.newContext(phone);
  const page = await openPage(context, server.url + '?replay=test/run.input');
  await page.waitForFunction(() => window.mdEnded !== undefined, null, { timeout: 240000 });
  const inPage = page.lines.find(l => l.startsWith('result: '));
  assert.equal(inPage, desktop);
  assert.deepEqual(page.problems, []);
  await context.close();
});
