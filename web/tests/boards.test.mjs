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
  execFileSync(GAME, ['--headless', '--autoplay', '0', '0', '--seed', '11', '--size', '2340x1080', '--record', recording],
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
