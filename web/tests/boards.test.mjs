// The page against the real boards: meadowdash-server on a private
// PostgreSQL serves the page and the API from one origin; a run played by
// touch in the page, with the boards turned on in its settings, is sent,
// verified by the server's replay of the page's own take, and its rank shown
// on the result panel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, game, playTouchPlan } from './support.mjs';

const ROOT = path.resolve(import.meta.dirname, '../..');
const SITE = process.env.MD_WEB_SITE || path.join(ROOT, 'build-web/site');
const GAME = process.env.MD_GAME || path.join(ROOT, 'build/meadowdash');
const SERVER = process.env.MD_SERVER || path.join(path.dirname(GAME), 'meadowdash-server');
const CLUSTER = path.join(ROOT, 'tools/server/pg_cluster.sh');
const haveServer = fs.existsSync(SERVER) && fs.existsSync('/usr/lib/postgresql');
// A unix socket's path has room for about 100 bytes: the cluster stays short.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'md-web-boards-'));
fs.chmodSync(scratch, 0o711);
let browser, server, base;
const pg = path.join(scratch, 'pg');

const freePort = () => new Promise(resolve => {
  const s = net.createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
});

before(async () => {
  if (!haveServer) return;
  const url = execFileSync(CLUSTER, ['start', pg, 'meadowdash', 'trust'], { encoding: 'utf8', env: { ...process.env, MD_PG_FSYNC: 'off' } }).trim();
  const work = path.join(scratch, 'work');
  fs.mkdirSync(work, { mode: 0o1777 });
  fs.chmodSync(work, 0o1777);
  const port = await freePort();
  server = spawn(SERVER, ['--port', String(port), '--db', url, '--game', GAME, '--work-dir', work, '--web', SITE,
                          '--read-rate', '100000', '--read-burst', '100000', '--signup-burst', '1000'],
                 { stdio: ['ignore', 'ignore', 'inherit'] });
  base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 300; ++i) {
    try { if ((await fetch(base + 'v1/health')).ok) break; } catch { /* not up yet */ }
    await new Promise(r => setTimeout(r, 100));
  }
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  if (haveServer) execFileSync(CLUSTER, ['stop', pg], { stdio: 'ignore' });
  fs.rmSync(scratch, { recursive: true, force: true });
});

const phone = { viewport: { width: 844, height: 390 }, hasTouch: true };

async function tap(page, objectPath) {
  const p = await game.waitFor(page, objectPath);
  await page.mouse.click(p.x, p.y);
  await game.waitFrames(page, 5);
}

test('a run played in the page goes to the boards of its own origin and shows its rank', { skip: !haveServer }, async () => {
  const recording = path.join(scratch, 'run.input');
  execFileSync(GAME, ['--headless', '--autoplay', '0', '0', '--seed', '11', '--size', '2340x1080', '--roomy', '--record', recording],
               { stdio: 'ignore', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
  const plan = fs.readFileSync(recording, 'utf8').split('\n').filter(l => /^\d+ [0-3] /.test(l)).map(l => l.split(' ').map(Number));

  const context = await browser.newContext(phone);
  let page = await openPage(context, base + '?seed=11');
  // Settings, Online: the switch on; the page's own origin is the server.
  await tap(page, 'Canvas/Title/SettingsButton');
  await tap(page, 'Settings/Panel/OnlineButton');
  assert.equal(await game.text(page, 'Settings/Panel/Online/Server/Value'), "this page's own");
  await tap(page, 'Settings/Panel/Online/Boards/Switch');
  assert.equal(await game.pref(page, 'online'), 1);
  await page.waitForFunction(() => !Module.mdStoreSyncing(), null, { timeout: 10000 });

  // A fresh start, so the bot's menu taps land where it made them (on the phone's screen, 2340x1080).
  await page.reload();
  await page.waitForFunction(() => window.mdStarted, null, { timeout: 30000 });
  await page.evaluate(playTouchPlan, plan);
  await page.waitForFunction(() => /^#\d+ of \d+$/.test(Module.ccall('md_text_of', 'string', ['string'], ['Canvas/FinishGame/Score/Board'])),
                             null, { timeout: 180000 });
  assert.equal(await game.text(page, 'Canvas/FinishGame/Score/Board'), '#1 of 1');
  const runs = await (await fetch(base + 'v1/boards/0/0')).json();
  assert.equal(runs.entries.length, 1);
  const run = await (await fetch(base + `v1/runs/${runs.entries[0].run}`)).json();
  assert.equal(run.status, 'verified');
  assert.equal(run.controls, 'touch');
  assert.equal(run.time_ms, await game.pref(page, 'bestTime00'));
  assert.deepEqual(page.problems, []);
  await context.close();
});

// A click once the button stopped moving.
async function tapSettled(page, objectPath) {
  const p = await game.settled(page, objectPath);
  await page.mouse.click(p.x, p.y);
  await game.waitFrames(page, 5);
}

// A player's store made by the game itself, with the boards on and a name.
function onlineStore(file, name) {
  const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };
  execFileSync(GAME, ['--headless', '--frames', '1', '--prefs', file], { stdio: 'ignore', env });
  execFileSync('python3', ['-c', `import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO prefs(k, v) VALUES ('online', 1)")
db.execute("CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID")
db.execute("INSERT OR REPLACE INTO blobs(k, v) VALUES ('onlineName', ?)", (sys.argv[2].encode(),))
db.commit()`, file, name]);
  return env;
}

test("the map selector's board in the page: a row picked by a tap, then by the keys, is the ghost raced", { skip: !haveServer }, async () => {
  // Bea's finish on the desktop puts her on the board of map 1.
  const bea = path.join(scratch, 'bea.db');
  const env = onlineStore(bea, 'Bea Web');
  const out = execFileSync(GAME, ['--headless', '--seed', '3', '--prefs', bea, '--server', base, '--autoplay', '0', '0'],
                           { encoding: 'utf8', env, stdio: ['ignore', 'pipe', 'ignore'] });
  assert.match(out, /^boards: #\d+ of \d+$/m);
  const entries = (await (await fetch(base + 'v1/boards/0/0')).json()).entries;
  const row = entries.findIndex(e => e.name === 'Bea Web');
  assert.ok(row >= 0, JSON.stringify(entries));
  const run = entries[row].run;

  const context = await browser.newContext(phone);
  const page = await openPage(context, base + '?seed=5');
  await tap(page, 'Canvas/Title/SettingsButton');
  await tap(page, 'Settings/Panel/OnlineButton');
  await tap(page, 'Settings/Panel/Online/Boards/Switch');
  await tap(page, 'Settings/Panel/Online/Back');
  await tap(page, 'Settings/Panel/Close');
  await tapSettled(page, 'Canvas/Title/PlayButton');
  await tapSettled(page, 'Canvas/LevelSelector/Content/Level0');
  await tapSettled(page, 'Canvas/MapSelector/Content/BoardButton');
  const board = 'Canvas/MapSelector/Content/Board/';
  await page.waitForFunction(p => Module.ccall('md_text_of', 'string', ['string'], [p]).includes('Bea Web'),
                             board + `Top${row}`, { timeout: 20000 });

  // A tap selects her row, the race button picks it.
  await tap(page, board + `Top${row}`);
  await tap(page, board + 'Race');
  assert.equal(await game.text(page, board + 'Status'), "On this map you race Bea Web's ghost");
  assert.equal(await game.pref(page, 'onlinePick00'), run);
  assert.ok((await game.text(page, board + `Top${row}`)).startsWith('\u25b6 '));
  // The keys, through the browser and the key map (in a run Up jumps and
  // Right sprints): Enter on the row takes the pick back; up past the top
  // row to the previous map's arrow, Enter steps the map; right to the next
  // map's arrow and back; down to her row, Enter picks it again.
  const press = async key => { await page.keyboard.press(key); await game.waitFrames(page, 3); };
  await press('Enter');
  assert.equal(await game.pref(page, 'onlinePick00'), 0);
  for (let k = 0; k <= row; ++k) await press('ArrowUp');
  await press('Enter');
  assert.equal(await game.text(page, board + 'Map'), 'Level 1, map 10');
  await press('ArrowRight');
  await press('Enter');
  assert.equal(await game.text(page, board + 'Map'), 'Level 1, map 1');
  await page.waitForFunction(p => Module.ccall('md_text_of', 'string', ['string'], [p]).includes('Bea Web'),
                             board + `Top${row}`, { timeout: 20000 });
  for (let k = 0; k <= row; ++k) await press('ArrowDown');
  await press('Enter');
  assert.equal(await game.pref(page, 'onlinePick00'), run);
  await page.keyboard.press('Escape');
  await game.waitFrames(page, 3);
  assert.equal(await game.pointOf(page, board + 'Panel'), null);

  // The run races her ghost, named over it.
  await tapSettled(page, 'Canvas/MapSelector/Content/Map0');
  await page.waitForFunction(() => Module.ccall('md_text_of', 'string', ['string'], ['RecordName/Text']) === 'Bea Web',
                             null, { timeout: 30000 });
  assert.deepEqual(page.problems, []);
  await context.close();
});
