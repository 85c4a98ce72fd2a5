// Measures the web build as docs/web.md reports it: the bytes a browser
// transfers with gzip, and the time from navigation to the title panel in
// headless chromium (median of several cold loads). Not a test: the machine
// is shared, so the figures are for reading, not for asserting.
//   node measure.mjs [loads]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, openPage, game } from './support.mjs';

const SITE = process.env.MD_WEB_SITE || path.resolve(import.meta.dirname, '../../build-web/site');
let raw = 0, gz = 0;
for (const f of fs.readdirSync(SITE).sort()) {
  const body = fs.readFileSync(path.join(SITE, f));
  const z = zlib.gzipSync(body, { level: 9 }).length;
  raw += body.length;
  gz += z;
  console.log(`${f.padEnd(16)} ${(body.length / 1e6).toFixed(2).padStart(6)} MB  gzip ${(z / 1e6).toFixed(2).padStart(6)} MB`);
}
console.log(`${'all'.padEnd(16)} ${(raw / 1e6).toFixed(2).padStart(6)} MB  gzip ${(gz / 1e6).toFixed(2).padStart(6)} MB`);

const loads = Number(process.argv[2] || 5);
const server = await serve(SITE);
const browser = await launch();
const started = [], drawn = [];
for (let i = 0; i < loads; ++i) {
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true });
  const page = await openPage(context, server.url);
  started.push(page.titleAfterMs);
  // The title panel is drawn by the first frames after the scene loads.
  await game.waitFor(page, 'Canvas/Title/PlayButton');
  await game.waitFrames(page, 1);
  drawn.push(Date.now() - page.startedAt);
  await context.close();
}
await browser.close();
await server.close();
const median = a => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`navigation to the title scene running: median ${median(started)} ms (${started.join(', ')})`);
console.log(`navigation to the title panel drawn:   median ${median(drawn)} ms (${drawn.join(', ')})`);
