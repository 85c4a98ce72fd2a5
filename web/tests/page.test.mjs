// The web build in the system's chromium: the page starts and draws the
// title (or says what the browser lacks), runs played by touch keep their
// carrots and records across a reload, and a recording ends the same in the
// page as on the desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openPage, game, Touch, decodePng, share, playTouchPlan } from './support.mjs';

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

test('the page starts on the title panel with no console error; mouse, keyboard and full screen work', async () => {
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

  // A touch screen's page starts with touch in hand; a mouse click makes it keys.
  const inHand = () => page.evaluate(() => Module.ccall('md_input_kind', 'number', [], []));
  assert.equal(await inHand(), 1, 'touch first');
  // Mouse and keyboard work as on the desktop: a click opens the levels, Escape goes back.
  const play = await game.pointOf(page, 'Canvas/Title/PlayButton');
  await page.mouse.click(play.x, play.y);
  await game.waitFrames(page, 2);
  assert.equal(await inHand(), 0, 'keys after a mouse click');
  await game.waitFor(page, 'Canvas/LevelSelector/Content/Level0');
  await game.waitFrames(page, 90);
  assert.equal(await game.pointOf(page, 'Canvas/Title/PlayButton'), null, 'the title panel is gone');
  await page.keyboard.press('Escape');
  await game.waitFor(page, 'Canvas/Title/PlayButton');

  // Full screen from the page's button; F11 leaves it, as in the desktop window.
  await page.locator('#full').tap();
  await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
  await page.keyboard.press('F11');
  await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 });

  // The settings' switch acts in the tap that flips it, with no second tap.
  const touch = await Touch.on(page);
  await tapWhenSettled(page, touch, 'Canvas/Title/SettingsButton');
  assert.equal(await inHand(), 1, 'touch again after a tap');
  await tapWhenSettled(page, touch, 'Settings/Panel/FullScreen/Switch');
  await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 3000 });
  await touch.tap(1, await game.pointOf(page, 'Settings/Panel/FullScreen/Switch'), page);
  await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 3000 });
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the game fills every landscape screen, keeps clear of a notch and speaks of the buttons by touch', async () => {
  const green = (r, g, b) => g > r + 30 && g > b + 30;
  // A phone at 19.5:9, a tablet at 4:3 and a 21:9 phone: no bars, the meadow reaches both sides.
  for (const viewport of [{ width: 844, height: 390 }, { width: 1024, height: 768 }, { width: 910, height: 390 }]) {
    const context = await browser.newContext({ viewport, hasTouch: true });
    const page = await openPage(context, server.url);
    await game.waitFor(page, 'Canvas/Title/PlayButton');
    await game.waitFrames(page, 30);
    const [w, h] = await game.screen(page);
    const shape = `${viewport.width}x${viewport.height}`;
    assert.ok(Math.abs(w / h - viewport.width / viewport.height) < 0.01, `${shape}: the screen ${w}x${h} takes the page's shape`);
    assert.ok(w >= 1920 && h >= 1080, `${shape}: the whole design view fits (${w}x${h})`);
    const img = decodePng(await page.screenshot());
    assert.ok(share(img, [0, 0.9, 0.04, 1], green) > 0.5, `${shape}: the meadow in the bottom left corner`);
    assert.ok(share(img, [0.97, 0.72, 1, 0.8], green) > 0.5, `${shape}: the meadow at the right edge, under the trees`);
    // Touch in hand: the title speaks of the buttons, not of keys.
    assert.match(await game.text(page, 'Canvas/Title/Hint'), /hold the green button/, shape);
    await context.close();
  }

  // In a run on the phone, a notch on the left and a home bar below move the
  // run buttons in by as much; turned into a tablet's shape the screen follows.
  const context = await browser.newContext(phone);
  const page = await openPage(context, server.url);
  const touch = await Touch.on(page);
  await tapWhenSettled(page, touch, 'Canvas/Title/PlayButton');
  await tapWhenSettled(page, touch, 'Canvas/LevelSelector/Content/Level0');
  await tapWhenSettled(page, touch, 'Canvas/MapSelector/Content/Map0');
  const sprint = await game.waitFor(page, 'Canvas/SprintButton');
  const jump = await game.pointOf(page, 'Canvas/JumpButton');
  await page.evaluate(() => { window.mdSafeArea = { left: 44, top: 0, right: 30, bottom: 21 }; window.mdTellSafeArea(); });
  await game.waitFrames(page, 3);
  const sprint2 = await game.pointOf(page, 'Canvas/SprintButton'), jump2 = await game.pointOf(page, 'Canvas/JumpButton');
  assert.ok(Math.abs(sprint2.x - sprint.x - 44) < 1.5 && Math.abs(sprint2.y - sprint.y + 21) < 1.5,
            `sprint moved in by the notch and the home bar: ${JSON.stringify([sprint, sprint2])}`);
  assert.ok(Math.abs(jump2.x - jump.x + 30) < 1.5, `jump moved in by the right inset: ${JSON.stringify([jump, jump2])}`);
  await page.setViewportSize({ width: 1024, height: 768 });
  await page.evaluate(() => { window.mdSafeArea = {}; window.mdTellSafeArea(); });
  await game.waitFrames(page, 5);
  assert.deepEqual(await game.screen(page), [1920, 1440], 'the screen follows the page to 4:3');
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('the page says what keeps the game from starting', async () => {
  const cases = [
    // [what, page options, taken from the browser, message]
    ['no WebAssembly', '', () => { delete window.WebAssembly; }, /needs WebAssembly/],
    ['no WebGL', '', () => { HTMLCanvasElement.prototype.getContext = () => null; }, /needs WebGL/],
    // An older browser's WebAssembly, without the exceptions the code uses.
    ['no WebAssembly exceptions', '', () => {
      WebAssembly.compileStreaming = () => Promise.reject(new WebAssembly.CompileError('unknown opcode'));
    }, /needs WebAssembly/],
    ['a recording that is not there', '?replay=test/missing.input', null, /could not start with these page options/],
  ];
  for (const [what, options, takeAway, message] of cases) {
    const context = await browser.newContext(phone);
    if (takeAway) await context.addInitScript(takeAway);
    const page = await context.newPage();
    await page.goto(server.url + options);
    const text = page.locator('#error-text');
    await text.waitFor({ state: 'visible', timeout: 15000 });
    assert.match(await text.textContent(), message, what);
    assert.equal(await page.locator('#loading').isVisible(), false, what);
    await context.close();
  }
});

test('the page speaks the browser\'s language, or the one the game spoke last', async () => {
  // A German browser: the game speaks German and tells the page, whose own words are German too.
  let context = await browser.newContext({ ...phone, locale: 'de-DE' });
  let page = await openPage(context, server.url);
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  assert.equal(await page.evaluate(() => localStorage.getItem('mdLanguage')), 'de');
  assert.equal(await page.locator('#rotate-text').textContent(), 'Dreh dein Handy quer, um zu spielen');
  assert.equal(await page.locator('#full').getAttribute('aria-label'), 'Vollbild');
  assert.deepEqual(page.problems, []);
  await context.close();
  // What keeps the game from starting, in German.
  context = await browser.newContext({ ...phone, locale: 'de-DE' });
  await context.addInitScript(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  page = await context.newPage();
  await page.goto(server.url);
  await page.locator('#error-text').waitFor({ state: 'visible', timeout: 15000 });
  assert.match(await page.locator('#error-text').textContent(), /^Meadow Dash braucht WebGL, das dieser Browser/);
  await context.close();
  // The language the game spoke last time wins over the browser's (the page words its loading with it).
  context = await browser.newContext(phone);
  await context.addInitScript(() => localStorage.setItem('mdLanguage', 'vi'));
  page = await context.newPage();
  await page.goto(server.url);
  assert.equal(await page.locator('#rotate-text').textContent(), 'Xoay ngang điện thoại để chơi');
  assert.match(await page.locator('#status').textContent(), /^Đang (tải|khởi động)…/);
  await context.close();
});

// Taps the object once it has stood still (the menus slide in).
async function tapWhenSettled(page, touch, objectPath) {
  await touch.tap(1, await game.settled(page, objectPath), page);
}

// The page's visibility as the browser reports it when the player switches tabs.
async function setHidden(page, hidden) {
  await page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a run played by touch: carrots on the HUD and in the store, paused with the tab, kept in a new tab', async () => {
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
  // Between the jumps the bunny keeps sprint speed (10 units a second, 5 when
  // only running): lifting the jump finger leaves the sprint finger down.
  await touch.press(1, sprint);
  const speeds = [];
  for (let i = 0; i < 12 && (i < 4 || (await game.pref(page, 'carrot')) < 3); ++i) {
    const [x0, t0] = [await game.xOf(page, 'Bunny'), await game.gameTime(page)];
    await game.waitFrames(page, 25);
    const [x1, t1] = [await game.xOf(page, 'Bunny'), await game.gameTime(page)];
    if (t1 > t0 && x1 > x0) speeds.push((x1 - x0) / (t1 - t0));
    await touch.tap(2, jump, page, 4);
  }
  speeds.sort((a, b) => a - b);
  assert.ok(speeds.length >= 3 && speeds[speeds.length >> 1] > 8, `sprint speed between jumps (${speeds.map(v => v.toFixed(1))})`);

  // Held upright, the cover hides the run: it pauses at once, game time
  // stands still, and turning back leaves it paused until the player resumes.
  const resume = async () => {
    await tapWhenSettled(page, touch, 'GameManager/PausePanel/Panel/Resume');
    await page.waitForFunction(() => !Module.ccall('md_point_of', 'string', ['string'], ['GameManager/PausePanel/Panel/Resume']),
                               null, { timeout: 5000 });
  };
  const frozen = async what => {
    const t = await game.gameTime(page);
    await game.waitFrames(page, 20);
    assert.equal(await game.gameTime(page), t, what + ': game time stands still');
  };
  await touch.release(1);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.locator('#rotate').waitFor({ state: 'visible', timeout: 5000 });
  await frozen('upright');
  await page.setViewportSize(phone.viewport);
  await frozen('turned back');
  assert.ok(await game.waitFor(page, 'GameManager/PausePanel/Panel/Resume'), 'paused after the cover');
  await resume();
  // A lost focus (a call, the notification shade) pauses it the same way.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  assert.ok(await game.waitFor(page, 'GameManager/PausePanel/Panel/Resume', 5000), 'paused on a lost focus');
  await frozen('without focus');
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await frozen('focus back');
  await resume();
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
  // The game's log is ordinary console output, its colour tags not shown raw.
  assert.ok(page.lines.some(l => l.includes('AdsHandler : LOADING BANNER ANDROID')), 'a game line with colour tags');
  assert.deepEqual(page.lines.filter(l => /<\/?color/.test(l)), []);
  assert.deepEqual(page.warnings.filter(l => !/ScriptProcessorNode/.test(l)), [], 'no warnings');

  // The paused run writes nothing more. A second later the tab is closed; a
  // new one finds the progress in the browser storage.
  await page.waitForTimeout(1000);
  await page.close();
  page = await openPage(context, server.url);
  for (const [key, value] of Object.entries(kept)) assert.equal(await game.pref(page, key), value, key);
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  await context.close();
});

// Lowers the effects volume one step in the title's settings: a store write.
async function quieter(page, touch) {
  if (!(await game.pointOf(page, 'Settings/Panel/Effects/Down'))) await tapWhenSettled(page, touch, 'Canvas/Title/SettingsButton');
  const before = await game.pref(page, 'soundVolume');
  await tapWhenSettled(page, touch, 'Settings/Panel/Effects/Down');
  await page.waitForFunction(b => Module.ccall('md_pref', 'number', ['string'], ['soundVolume']) !== b, before, { timeout: 5000 });
  return game.pref(page, 'soundVolume');
}
const noticeText = page => page.locator('#notice.shown').textContent({ timeout: 10000 });

// A full storage as the browser reports it: the write transaction aborts with
// QuotaExceededError when it would commit. (Chromium's quota override for an
// origin does not reach IndexedDB writes, so the page's database is told.)
function fullStorage() {
  const real = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
    const tx = real.call(this, stores, mode, ...rest);
    if (window.mdQuotaFull && mode === 'readwrite') {
      const error = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      Object.defineProperty(tx, 'error', { get: () => error });
      Promise.resolve().then(() => tx.abort());
    }
    return tx;
  };
}

test('a save the browser refuses is told once and retried; what was saved before stays', async () => {
  const context = await browser.newContext(phone);
  await context.addInitScript(fullStorage);
  const page = await openPage(context, server.url);
  const touch = await Touch.on(page);
  const saved = await quieter(page, touch);
  await page.waitForFunction(() => !Module.mdStoreSyncing(), null, { timeout: 10000 });

  // The site's storage full: the next save fails, the player is told in words.
  await page.evaluate(() => { window.mdQuotaFull = true; });
  const unsaved = await quieter(page, touch);
  assert.match(await noticeText(page), /could not be saved: the browser's storage is full/, page.lines.filter(l => /storage/.test(l)).join('\n'));
  assert.ok(await page.evaluate(() => Module.mdStoreFailing()));
  const other = await openPage(context, server.url);
  assert.equal(await game.pref(other, 'soundVolume'), saved, 'the browser storage still holds the last good save');
  await other.close();
  // Space again: the retry saves it, and the notice goes.
  await page.evaluate(() => { window.mdQuotaFull = false; });
  await page.waitForFunction(() => !Module.mdStoreFailing(), null, { timeout: 15000 });
  await page.locator('#notice').waitFor({ state: 'hidden', timeout: 1000 });
  const later = await openPage(context, server.url);
  assert.equal(await game.pref(later, 'soundVolume'), unsaved, 'saved by the retry');
  assert.deepEqual([...page.problems, ...later.problems], []);
  await context.close();

  // Storage blocked altogether (private mode, blocked site data): the game
  // plays, and says its progress lasts for this visit.
  const blocked = await browser.newContext(phone);
  await blocked.addInitScript(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
  });
  const p2 = await openPage(blocked, server.url);
  assert.match(await noticeText(p2), /blocks saved games here .*progress lasts until the page is closed/);
  const t2 = await Touch.on(p2);
  await quieter(p2, t2);
  assert.deepEqual(p2.problems, []);
  await blocked.close();
});

// A copy of the site as the next version would be: the same files under another version name.
function nextVersion(from, version, next) {
  const dir = fs.mkdtempSync(path.join(scratch, 'next-'));
  for (const f of fs.readdirSync(from)) {
    if (f.endsWith('.gz')) continue;
    if (/\.(html|js|webmanifest)$/.test(f)) fs.writeFileSync(path.join(dir, f), fs.readFileSync(path.join(from, f), 'utf8').replaceAll(version, next));
    else if (/^pack-/.test(f)) {
      // An asset pack names its version in its header (same length, so the offsets hold).
      const body = fs.readFileSync(path.join(from, f)), at = body.indexOf('"version":"' + version + '"');
      assert.ok(at > 0 && at < 64, f + ' names its version');
      body.write(next, at + 11, 'latin1');
      fs.writeFileSync(path.join(dir, f), body);
    } else fs.copyFileSync(path.join(from, f), path.join(dir, f));
  }
  return dir;
}
const keptVersions = page => page.evaluate(async () => (await caches.keys()).filter(k => k.startsWith('meadowdash-')));
const PACKS = fs.readdirSync(SITE).filter(f => /^pack-.*\.data$/.test(f));
// Until the site's copy of `version` is whole (the page, its files and the
// asset packs fetched after the title) and the only one kept.
async function untilKept(page, version) {
  for (const start = Date.now(); Date.now() - start < 60000; await page.waitForTimeout(250)) {
    const kept = await page.evaluate(async ([v, packs]) => {
      const names = (await caches.keys()).filter(k => k.startsWith('meadowdash-'));
      if (names.length !== 1 || names[0] !== 'meadowdash-' + v || !navigator.serviceWorker.controller) return false;
      const cache = await caches.open(names[0]);
      for (const f of ['index.html', ...packs]) if (!(await cache.match(f + '?v=' + v))) return false;
      return true;
    }, [version, PACKS]);
    if (kept) return;
  }
  assert.fail('the site copy of version ' + version + ' was never kept');
}

test('after one visit the game starts with the network gone; a new version replaces the old one whole', async () => {
  const site = await serve(SITE);
  const context = await browser.newContext(phone);
  let page = await openPage(context, site.url);
  const version = await page.evaluate(() => window.mdVersion);
  assert.match(version, /^[0-9a-f]{12}$/);
  await untilKept(page, version);
  await page.close();

  // Offline a run starts: its art and music come from the kept packs.
  site.offline = true;
  page = await openPage(context, site.url);
  const touch = await Touch.on(page);
  await tapWhenSettled(page, touch, 'Canvas/Title/PlayButton');
  await tapWhenSettled(page, touch, 'Canvas/LevelSelector/Content/Level0');
  await tapWhenSettled(page, touch, 'Canvas/MapSelector/Content/Map0');
  await game.waitFor(page, 'Canvas/SprintButton/Prompt');
  assert.deepEqual(page.problems, []);
  assert.deepEqual(page.lines.filter(l => /Could not load asset/.test(l)), []);
  await page.close();

  // The next version on the server: the first visit plays it, every file of it.
  const next = 'feedc0ffee00';
  site.root = nextVersion(SITE, version, next);
  site.offline = false;
  site.requests.length = 0;
  page = await openPage(context, site.url);
  assert.equal(await page.evaluate(() => window.mdVersion), next);
  let versioned = site.requests.filter(r => r.includes('?v='));
  assert.ok(versioned.some(r => r.startsWith('/index.data')), 'the data came from the server');
  await untilKept(page, next);
  versioned = site.requests.filter(r => r.includes('?v='));
  assert.deepEqual(versioned.filter(r => !r.endsWith('?v=' + next)), [], 'no file of the old version');
  assert.ok(PACKS.every(f => versioned.includes('/' + f + '?v=' + next)), 'every pack of the new version');
  await page.close();
  site.offline = true;
  page = await openPage(context, site.url);
  assert.equal(await page.evaluate(() => window.mdVersion), next, 'offline, the new version starts');
  assert.deepEqual(await keptVersions(page), ['meadowdash-' + next]);
  assert.deepEqual(page.problems, []);
  await context.close();
  await site.close();
});

test('the manifest names icons of every size a launcher asks for, maskable ones among them, all of this version', () => {
  const version = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{12})'/)[1];
  const worker = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8');
  const manifest = JSON.parse(fs.readFileSync(path.join(SITE, 'manifest.webmanifest'), 'utf8'));
  const have = new Set();
  for (const icon of manifest.icons) {
    const [file, v] = icon.src.split('?v=');
    assert.equal(v, version, icon.src);
    assert.ok(worker.includes('"' + file + '"'), file + ' is kept for offline use');
    const png = fs.readFileSync(path.join(SITE, file));
    assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, file);
    have.add(icon.purpose + ' ' + icon.sizes);
  }
  for (const want of ['any 192x192', 'any 512x512', 'maskable 192x192', 'maskable 512x512']) assert.ok(have.has(want), want);
  // A maskable icon is cropped to a circle or a rounded square: its corners must be art, not transparency.
  const maskable = decodePng(fs.readFileSync(path.join(SITE, 'icon-maskable-192.png')));
  for (const [x, y] of [[0, 0], [191, 0], [0, 191], [191, 191]]) assert.equal(maskable.data[(y * 192 + x) * 4 + 3], 255);
});

test('a page does not take asset packs of another version: it asks for a reload', async () => {
  // The server moved on while the page was open: the old page's packs are the new version's files.
  const version = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{12})'/)[1];
  const next = nextVersion(SITE, version, 'feedc0ffee01');
  const extra = Object.fromEntries(PACKS.map(f => ['/' + f, path.join(next, f)]));
  const site = await serve(SITE, extra);
  const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
  const page = await openPage(context, site.url);
  const text = page.locator('#error-text');
  await text.waitFor({ state: 'visible', timeout: 30000 });
  assert.match(await text.textContent(), new RegExp('asset pack \\w+ is of version feedc0ffee01, this page of ' + version));
  assert.match(await text.textContent(), /reload the page/);
  await context.close();
  await site.close();
});

// The desktop game, headless; its `result:` line.
function desktop(args) {
  const out = execFileSync(GAME, ['--headless', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
  return (out.match(/^result: .*$/m) || [null])[0];
}
// The bot's run of level 1, map 1, recorded once on the desktop.
let recorded = null;
function botRecording() {
  // On the phone's screen (844x390 is 2340x1080) and its layout for thumbs: its menu taps land where
  // the page shows the buttons.
  recorded ??= desktop(['--autoplay', '0', '0', '--seed', '11', '--size', '2340x1080', '--roomy', '--record', recording]);
  assert.match(recorded, /^result: finished /);
  return fs.readFileSync(recording, 'utf8');
}

test('a whole run by touch, timed as the bot played it, keeps its records across a reload', async () => {
  // The recording's menu clicks and D/A keys, as taps and as thumbs on sprint and jump.
  const plan = botRecording().split('\n').filter(l => /^\d+ [0-3] /.test(l)).map(l => l.split(' ').map(Number));
  const context = await browser.newContext(phone);
  const page = await openPage(context, server.url + '?seed=11');
  await page.evaluate(playTouchPlan, plan);
  await page.waitForFunction(() => Module.ccall('md_pref', 'number', ['string'], ['best00']) > 0, null, { timeout: 120000 });
  const records = {};
  for (const key of ['best00', 'cup00', 'life00', 'carrot00', 'map01', 'carrot']) records[key] = await game.pref(page, key);
  assert.ok(records.best00 >= 250, 'a best score');
  assert.deepEqual([records.cup00, records.map01], [1, 1], 'all cups, the next map open');
  assert.ok(records.carrot > 0);
  assert.deepEqual(page.problems, []);

  await page.waitForFunction(() => !Module.mdStoreSyncing(), null, { timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => window.mdStarted, null, { timeout: 30000 });
  for (const [key, value] of Object.entries(records)) assert.equal(await game.pref(page, key), value, key);
  await context.close();
});

test('a recording ends with the same result line in the page as on the desktop', async () => {
  botRecording();
  const desktopReplay = desktop(['--replay', recording]);
  assert.equal(desktopReplay, recorded);

  const context = await browser.newContext(phone);
  const page = await openPage(context, server.url + '?replay=test/run.input');
  await page.waitForFunction(() => window.mdEnded !== undefined, null, { timeout: 240000 });
  const inPage = page.lines.find(l => l.startsWith('result: '));
  assert.equal(inPage, desktopReplay);
  assert.deepEqual(page.problems, []);
  await context.close();
});
