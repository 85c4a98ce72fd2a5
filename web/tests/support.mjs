// Helpers of the browser tests: a static server for the built page, the
// system's chromium, touches over the DevTools protocol, and PNG pixels.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
                '.png': 'image/png', '.json': 'application/json', '.input': 'text/plain',
                '.webmanifest': 'application/manifest+json' };

// Serves `root` on a free local port as tools/web/serve.py does (a file's
// precompressed .gz copy to a browser that takes gzip); extra maps URL paths
// to files elsewhere. `site.root` may change (a new version), and
// `site.offline` makes every request fail as a lost network does.
export async function serve(root, extra = {}) {
  const site = { root, offline: false, requests: [] };
  const server = http.createServer((req, res) => {
    if (site.offline) { req.socket.destroy(); return; }
    const url = new URL(req.url, 'http://x');
    site.requests.push(url.pathname + url.search);
    let file = extra[url.pathname] || path.join(site.root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    if (!file.startsWith(site.root) && !Object.values(extra).includes(file)) { res.writeHead(403); res.end(); return; }
    const gz = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz');
    fs.readFile(gz ? file + '.gz' : file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store',
                           ...(gz ? { 'Content-Encoding': 'gzip' } : {}) });
      res.end(body);
    });
  });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  // Kept-alive sockets would outlive close() and hold the test run open.
  server.keepAliveTimeout = 1000;
  site.url = `http://127.0.0.1:${server.address().port}/`;
  site.close = () => new Promise(r => { server.closeAllConnections?.(); server.close(r); });
  return site;
}

export async function launch() {
  const exe = process.env.CHROMIUM || '/usr/bin/chromium';
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
  // The sandbox cannot start as root; everyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: exe, args });
}

// A page that records console errors and uncaught exceptions.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.problems = [];
  page.lines = [];
  page.warnings = [];
  page.on('console', m => {
    page.lines.push(m.text());
    if (m.type() === 'warning') page.warnings.push(m.text());
    if (m.type() === 'error') page.problems.push('console error: ' + m.text());
    // A file the title's download or a later asset pack should have brought.
    if (/^Could not load asset /.test(m.text())) page.problems.push(m.text());
  });
  page.on('pageerror', e => page.problems.push('page error: ' + e.message));
  page.startedAt = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.mdStarted || window.mdEnded !== undefined, null, { timeout: 30000 });
  page.titleAfterMs = Date.now() - page.startedAt;
  return page;
}

export const game = {
  // Page (CSS) pixels of a button, from the game's screen pixels and the
  // canvas (bars only past 4:3 and 21:9); null while it is not on screen.
  async pointOf(page, objectPath) {
    return page.evaluate(p => {
      const t = Module.ccall('md_point_of', 'string', ['string'], [p]);
      if (!t) return null;
      const [x, y] = t.split(' ').map(Number);
      const [w, h] = Module.ccall('md_screen', 'string', [], []).split(' ').map(Number);
      const r = Module.canvas.getBoundingClientRect();
      const s = Math.min(r.width / w, r.height / h);
      return { x: r.left + (r.width - w * s) / 2 + x * s, y: r.top + (r.height - h * s) / 2 + y * s };
    }, objectPath);
  },
  // The game's screen, [width, height] in its pixels.
  screen: page => page.evaluate(() => Module.ccall('md_screen', 'string', [], []).split(' ').map(Number)),
  text: (page, objectPath) => page.evaluate(p => Module.ccall('md_text_of', 'string', ['string'], [p]), objectPath),
  pref: (page, key) => page.evaluate(k => Module.ccall('md_pref', 'number', ['string'], [k]), key),
  frame: page => page.evaluate(() => Module.ccall('md_frame', 'number', [], [])),
  // Scaled game time (still while paused) and an object's world x.
  gameTime: page => page.evaluate(() => Module.ccall('md_game_time', 'number', [], [])),
  xOf: (page, objectPath) => page.evaluate(p => Module.ccall('md_x_of', 'number', ['string'], [p]), objectPath),
  async waitFrames(page, n) {
    const start = await game.frame(page);
    await page.waitForFunction(([s, k]) => Module.ccall('md_frame', 'number', [], []) >= s + k, [start, n], { timeout: 30000 });
  },
  async waitFor(page, objectPath, timeout = 15000) {
    await page.waitForFunction(p => Module.ccall('md_point_of', 'string', ['string'], [p]) !== '', objectPath, { timeout });
    return game.pointOf(page, objectPath);
  },
  // Where the object is once it is on screen and has stood still (panels
  // slide and scale in as they open).
  async settled(page, objectPath) {
    let p = await game.waitFor(page, objectPath);
    for (let last = null; !(last && p && Math.abs(p.x - last.x) < 0.5 && Math.abs(p.y - last.y) < 0.5);) {
      last = p;
      await game.waitFrames(page, 20);
      p = await game.pointOf(page, objectPath);
    }
    return p;
  },
};

// Fingers on the touch screen, each by its own id, as a phone sends them.
export class Touch {
  constructor(cdp) { this.cdp = cdp; this.down = new Map(); }
  static async on(page) { return new Touch(await page.context().newCDPSession(page)); }
  points() { return [...this.down].map(([id, p]) => ({ x: p.x, y: p.y, id })); }
  async press(id, p) {
    this.down.set(id, p);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
  }
  // The DevTools protocol lifts the fingers a touchEnd lists: only this one.
  async release(id) {
    const p = this.down.get(id);
    this.down.delete(id);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ x: p.x, y: p.y, id }] });
  }
  async tap(id, p, page, frames = 3) {
    await this.press(id, p);
    await game.waitFrames(page, frames);
    await this.release(id);
    await game.waitFrames(page, frames);
  }
}

// RGBA pixels of a PNG (8-bit RGB or RGBA, as the browser writes them, or
// 8-bit palette, as the build's sprites and icons are).
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4, palette = null, alpha = null;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unsupported PNG');
      channels = { 2: 3, 3: 1, 6: 4 }[data[9]];
      if (!channels) throw new Error('unsupported PNG');
    } else if (type === 'PLTE') palette = data;
    else if (type === 'tRNS') alpha = data;
    else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      line[i] = (src[i] + pred) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 4; ++k) {
        const i = line[x * channels];
        out[(y * width + x) * 4 + k] = palette ? (k < 3 ? palette[i * 3 + k] : alpha && i < alpha.length ? alpha[i] : 255)
                                               : k < channels ? line[x * channels + k] : 255;
      }
    [prev, line] = [line, prev];
  }
  return { width, height, data: out };
}

// Share of the pixels in a rectangle (fractions of the image) that pass `test(r, g, b)`.
export function share(img, [x0, y0, x1, y1], test) {
  let n = 0, hit = 0;
  for (let y = Math.floor(y0 * img.height); y < Math.floor(y1 * img.height); ++y)
    for (let x = Math.floor(x0 * img.width); x < Math.floor(x1 * img.width); ++x) {
      const i = (y * img.width + x) * 4;
      ++n;
      if (test(img.data[i], img.data[i + 1], img.data[i + 2])) ++hit;
    }
  return n ? hit / n : 0;
}

// In the page, before each frame: sends the plan's touches (recorded at 1/60 s
// frames) once the run's unscaled time reaches them, so uneven browser frames
// do not shift them.
export function playTouchPlan(plan) {
  const canvas = Module.canvas;
  const toPage = (x, y) => {
    const [w, h] = Module.ccall('md_screen', 'string', [], []).split(' ').map(Number);
    const r = canvas.getBoundingClientRect(), s = Math.min(r.width / w, r.height / h);
    return { x: r.left + (r.width - w * s) / 2 + x * s, y: r.top + (r.height - h * s) / 2 + y * s };
  };
  const buttonAt = objectPath => toPage(...Module.ccall('md_point_of', 'string', ['string'], [objectPath]).split(' ').map(Number));
  const fingers = new Map();
  const send = (type, id, p) => {
    const t = new Touch({ identifier: id, target: canvas, clientX: p.x, clientY: p.y, pageX: p.x, pageY: p.y });
    if (type === 'touchstart') fingers.set(id, t); else fingers.delete(id);
    const all = [...fingers.values()];
    canvas.dispatchEvent(new TouchEvent(type, { touches: all, targetTouches: all, changedTouches: [t], bubbles: true, cancelable: true }));
  };
  const KEY_D = 4, held = {};
  let next = 0;
  window.mdBeforeFrame = () => {
    const now = Module.ccall('md_time', 'number', [], []);
    for (; next < plan.length && plan[next][0] / 60 <= now + 0.5 / 60; ++next) {
      const [, type, key, x, y] = plan[next];  // type 0/1 key down/up, 2/3 pointer down/up
      if (type >= 2) send(type === 2 ? 'touchstart' : 'touchend', 10, toPage(x, y));
      else if (type === 0) send('touchstart', key, held[key] = buttonAt(key === KEY_D ? 'Canvas/SprintButton' : 'Canvas/JumpButton'));
      else send('touchend', key, held[key]);
    }
  };
}
