// Measures the web build as docs/web.md reports it: the bytes a browser
// transfers on a first visit until its title takes a tap (served as
// tools/web/serve.py serves them, gzip copies where the build laid them), and the time from navigation until the
// title accepts a tap, on a fresh profile, over a phone's link (9 Mbit/s,
// 60 ms round trips) with the CPU slowed four times, and without either.
// Then the way to a run, as a player takes it: play, level 1, map 1 (each
// tapped once it stands still), and the time from the map's tap until the
// run's "hold to run" prompt is on screen; the asset packs fetched after the
// title (by the page or its service worker) are counted apart.
// Not a test: the machine is shared, so the figures are for reading.
//   node measure.mjs [loads]
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, game, Touch } from './support.mjs';

const SITE = process.env.MD_WEB_SITE || path.resolve(import.meta.dirname, '../../build-web/site');
let raw = 0;
for (const f of fs.readdirSync(SITE).sort()) {
  if (f.endsWith('.gz')) continue;
  const size = fs.statSync(path.join(SITE, f)).size;
  const gz = fs.existsSync(path.join(SITE, f + '.gz')) ? fs.statSync(path.join(SITE, f + '.gz')).size : size;
  raw += size;
  console.log(`${f.padEnd(22)} ${(size / 1e6).toFixed(2).padStart(6)} MB  sent ${(gz / 1e6).toFixed(2).padStart(6)} MB`);
}

const loads = Number(process.argv[2] || 3);
const server = await serve(SITE);
const browser = await launch();
const PHONE_LINK = { offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 2e6 / 8 };

// One cold load: bytes on the wire and milliseconds to a title that takes a tap.
async function load(slow) {
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  // The page's requests made before its title takes a tap, with their bytes on the wire.
  const sentAt = new Map(), wire = new Map();
  cdp.on('Network.requestWillBeSent', e => sentAt.set(e.requestId, Date.now()));
  cdp.on('Network.loadingFinished', e => wire.set(e.requestId, e.encodedDataLength));
  const requestsBefore = server.requests.length;
  if (slow) {
    await cdp.send('Network.emulateNetworkConditions', PHONE_LINK);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  const start = Date.now();
  await page.goto(server.url);
  // The title takes a tap once its play button is on screen and the game runs frames.
  await page.waitForFunction(() => window.mdStarted && Module.ccall('md_point_of', 'string', ['string'], ['Canvas/Title/PlayButton']) !== '',
                             null, { timeout: 120000, polling: 50 });
  const ms = Date.now() - start;
  await game.waitFrames(page, 1);
  await page.waitForTimeout(300);  // the last network events come in after the frame
  let titleBytes = 0;
  for (const [id, at] of sentAt) if (at <= start + ms) titleBytes += wire.get(id) || 0;
  const touch = await Touch.on(page);
  const settled = async objectPath => {
    await game.waitFor(page, objectPath, 60000);
    for (let last = null, p = null; ; last = p) {
      await game.waitFrames(page, 20);
      p = await game.pointOf(page, objectPath);
      if (last && p && Math.abs(p.x - last.x) < 0.5 && Math.abs(p.y - last.y) < 0.5) return p;
    }
  };
  await touch.tap(1, await settled('Canvas/Title/PlayButton'), page);
  await touch.tap(1, await settled('Canvas/LevelSelector/Content/Level0'), page);
  const map = await settled('Canvas/MapSelector/Content/Map0');
  const tapped = Date.now();
  await touch.tap(1, map, page);
  await page.waitForFunction(() => Module.ccall('md_point_of', 'string', ['string'], ['Canvas/SprintButton/Prompt']) !== '',
                             null, { timeout: 120000, polling: 20 });
  const runMs = Date.now() - tapped;
  await context.close();
  // The packs as the server sent them (the worker's download and the page's own, once each).
  const packs = new Set(server.requests.slice(requestsBefore).map(r => r.split('?')[0]).filter(r => /^\/pack-/.test(r)));
  let packBytes = 0;
  for (const f of packs) packBytes += fs.statSync(path.join(SITE, f + (fs.existsSync(path.join(SITE, f + '.gz')) ? '.gz' : ''))).size;
  return { ms, bytes: titleBytes, runMs, packBytes };
}

const median = a => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
for (const slow of [false, true]) {
  const runs = [];
  for (let i = 0; i < loads; ++i) runs.push(await load(slow));
  const what = slow ? '9 Mbit/s, 60 ms, CPU / 4' : 'local, full speed';
  console.log(`${what.padEnd(26)} transferred ${(median(runs.map(r => r.bytes)) / 1e6).toFixed(2)} MB; ` +
              `title takes a tap after median ${median(runs.map(r => r.ms))} ms (${runs.map(r => r.ms).join(', ')}); ` +
              `map tap to "hold to run" median ${median(runs.map(r => r.runMs))} ms (${runs.map(r => r.runMs).join(', ')}); ` +
              `then ${(median(runs.map(r => r.packBytes)) / 1e6).toFixed(2)} MB more (packs)`);
}
console.log(`files on the server: ${(raw / 1e6).toFixed(2)} MB before compression`);
await browser.close();
await server.close();
