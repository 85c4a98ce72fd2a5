// Sizes for thumbs: on a phone (844x390) and a tablet (1024x768), both by
// touch, the page lays the UI out roomy. On the title, the map selector, the
// shop, the settings and their assist page, a run, its gear and help, every
// button shown is 44x44 CSS px or more and 8 CSS px from its neighbours, and
// every text is drawn at 12 CSS px or more. A desktop page keeps the desktop
// layout. MD_SHOTS=DIR keeps a screenshot of each (docs/web/ has them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, openPage, game, Touch } from './support.mjs';

const ROOT = path.resolve(import.meta.dirname, '../..');
const SITE = process.env.MD_WEB_SITE || path.join(ROOT, 'build-web/site');
const SHOTS = process.env.MD_SHOTS || '';
let server, browser;

before(async () => {
  server = await serve(SITE);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The UI as shown (md_shown_ui), in CSS pixels.
async function shownUi(page) {
  const { lines, scale } = await page.evaluate(() => {
    const [w] = Module.ccall('md_screen', 'string', [], []).split(' ').map(Number);
    return { lines: Module.ccall('md_shown_ui', 'string', [], []), scale: Module.canvas.getBoundingClientRect().width / w };
  });
  const buttons = [], texts = [];
  for (const line of lines.split('\n').filter(Boolean)) {
    const words = line.split(' ');
    if (words[0] === 'B') {
      const [x, y, w, h] = words.slice(-4).map(v => Number(v) * scale);
      buttons.push({ path: words.slice(1, -4).join(' '), x, y, w, h });
    } else {
      texts.push({ path: words.slice(1, -1).join(' '), px: Number(words.at(-1)) * scale });
    }
  }
  return { buttons, texts };
}

// The larger of the gaps along x and along y between two rects (negative: they overlap).
const gap = (a, b) => Math.max(b.x - (a.x + a.w), a.x - (b.x + b.w), b.y - (a.y + a.h), a.y - (b.y + b.h));
// Buttons of one group (the first two parts of their path: a panel, a HUD
// corner) are shown together; a page over a panel (its plate covers the
// first page) is a group of its own, and what it covers is out of reach.
const PAGES = ['Settings/Panel/Assist', 'Settings/Panel/Online', 'Settings/Panel/KeyGrid',
               'Canvas/MapSelector/Content/Board'];
const pageOf = p => PAGES.find(g => p.startsWith(g + '/'));
const group = p => pageOf(p) || p.split('/').slice(0, 2).join('/');

async function checkSizes(page, what, least = 44, apart = 8, text = 12) {
  let { buttons, texts } = await shownUi(page);
  const open = buttons.map(b => pageOf(b.path)).find(Boolean);
  if (open) {
    const under = open.split('/').slice(0, 2).join('/');
    buttons = buttons.filter(b => pageOf(b.path) === open || !b.path.startsWith(under + '/'));
  }
  assert.ok(buttons.length > 0 && texts.length > 0, `${what}: something is shown`);
  for (const b of buttons)
    assert.ok(b.w >= least && b.h >= least, `${what}: ${b.path} is ${b.w.toFixed(1)}x${b.h.toFixed(1)} CSS px`);
  for (let i = 0; i < buttons.length; ++i)
    for (let j = i + 1; j < buttons.length; ++j)
      if (group(buttons[i].path) === group(buttons[j].path))
        assert.ok(gap(buttons[i], buttons[j]) >= apart,
                  `${what}: ${buttons[i].path} and ${buttons[j].path} are ${gap(buttons[i], buttons[j]).toFixed(1)} CSS px apart`);
  for (const t of texts) assert.ok(t.px >= text, `${what}: ${t.path} is drawn at ${t.px.toFixed(1)} CSS px`);
  if (SHOTS) {
    fs.mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: path.join(SHOTS, what.replaceAll(' ', '-') + '.png') });
  }
}

// A tap once the button stopped moving.
async function tapSettled(page, touch, objectPath) {
  await touch.tap(1, await game.settled(page, objectPath), page);
}

const settle = (page, objectPath) => game.settled(page, objectPath);

for (const [name, viewport] of [['phone', { width: 844, height: 390 }], ['tablet', { width: 1024, height: 768 }]]) {
  test(`${name} ${viewport.width}x${viewport.height} by touch: buttons of 44 CSS px 8 apart, no text under 12 CSS px`,
       async () => {
    const context = await browser.newContext({ viewport, hasTouch: true });
    const page = await openPage(context, server.url);
    const touch = await Touch.on(page);
    const shot = s => `${name} ${s}`;
    await settle(page, 'Canvas/Title/PlayButton');
    assert.equal(await page.evaluate(() => Module.ccall('md_roomy', 'number', [], [])), 1, 'laid out for thumbs');
    assert.match(await game.text(page, 'Canvas/Title/Hint'), /hold the green button/, 'touch words');
    await checkSizes(page, shot('title'));

    await tapSettled(page, touch, 'Canvas/Title/SettingsButton');
    await settle(page, 'Settings/Panel/Close');
    await checkSizes(page, shot('settings'));
    assert.equal(await game.pointOf(page, 'Settings/Panel/KeysButton'), null, 'no key bindings before a keyboard');
    await tapSettled(page, touch, 'Settings/Panel/AssistButton');
    await settle(page, 'Settings/Panel/Assist/Back');
    await checkSizes(page, shot('settings assist'));
    await tapSettled(page, touch, 'Settings/Panel/Assist/Back');
    await tapSettled(page, touch, 'Settings/Panel/Close');

    await tapSettled(page, touch, 'Canvas/Title/PlayButton');
    await tapSettled(page, touch, 'Canvas/LevelSelector/Content/Level0');
    await settle(page, 'Canvas/MapSelector/Content/Map0');
    await checkSizes(page, shot('maps'));
    await tapSettled(page, touch, 'Canvas/MapSelector/Content/ShopButton');
    await settle(page, 'Canvas/Shop/Content/Tab1');
    await checkSizes(page, shot('shop'));
    await tapSettled(page, touch, 'Canvas/Shop/Content/Tab1');
    await settle(page, 'Canvas/Shop/Content/PowerUps/PowerUp0');
    await checkSizes(page, shot('shop power-ups'));
    await tapSettled(page, touch, 'Canvas/Shop/Content/BackButton');

    await tapSettled(page, touch, 'Canvas/MapSelector/Content/Map0');
    await settle(page, 'Canvas/Cups/Settings');
    await game.waitFrames(page, 150);  // past "Ready?" and "Go!"
    await checkSizes(page, shot('run'));
    await tapSettled(page, touch, 'Canvas/Cups/Settings');
    await settle(page, 'Canvas/Cups/Settings/Options/Help');
    await checkSizes(page, shot('run gear'));
    await tapSettled(page, touch, 'Canvas/Cups/Settings/Options/Help');
    await settle(page, 'GameManager/Help/Panel/Close');
    await checkSizes(page, shot('help'));
    assert.deepEqual(page.problems, []);
    await context.close();
  });
}

test('a desktop page keeps the desktop layout', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await openPage(context, server.url);
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  assert.equal(await page.evaluate(() => Module.ccall('md_roomy', 'number', [], [])), 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});
