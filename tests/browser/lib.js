// What the browser tests share: a static server for the built page on 127.0.0.1,
// Debian's chromium in headless mode through puppeteer-core, a phone-sized page,
// taps in the game's 1280×720 canvas units, and screenshots kept in the build folder.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port; resolves to {url, close()}.
function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(root) + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((r) => server.close(r)),
  })));
}

function launch(userDataDir) {
  return puppeteer.launch({
    executablePath: process.env.KERBSIDE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--mute-audio',
           '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check',
           // Nothing but the local server is reached: a link the game opens (to the
           // game's own web addresses) resolves nowhere instead of going out.
           '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
  });
}

// A phone held in landscape: 844×390 CSS pixels at 3 device pixels each, with touch.
const kPhone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                 isLandscape: true };

// Opens the page and records what its console says; `errors` gathers the errors,
// with WebGL's complaints (which it reports as warnings) among them.
async function open(browser, url, viewport = kPhone, beforeMain = null) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const log = [], errors = [];
  page.on('console', (m) => {
    log.push(m.type() + ': ' + m.text());
    if (m.type() === 'error' || /WebGL|GL_INVALID/.test(m.text())) errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (beforeMain) await page.evaluateOnNewDocument(beforeMain);
  await page.goto(url, { waitUntil: 'load' });
  return { page, log, errors };
}

// Waits for the first frame, or for the page's error line (which throws).
async function ready(page, timeout = 60000) {
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout });
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'playing') {
    const line = await page.evaluate(() => document.getElementById('error').textContent);
    throw new Error(`the page shows "${state}": ${line}`);
  }
}

const command = (page, line) => page.evaluate((l) => window.kerbside.command(l), line);

async function sceneIs(page, name, timeout = 20000) {
  await page.waitForFunction((n) => window.kerbside.command('scene') === n, { timeout }, name);
}

// The game lays its 1280×720 canvas out centred and scaled to fit the page, as the
// desktop window does (ui_layout): canvas units to CSS pixels for this viewport.
async function toPage(page, x, y) {
  const { w, h } = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  const s = Math.min(w / 1280, h / 720);
  return { x: w / 2 + (x - 640) * s, y: h / 2 + (y - 360) * s };
}

// A finger's tap at canvas units (touchstart, then touchend a moment later).
async function tap(page, x, y) {
  const p = await toPage(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

const shotDir = () => {
  const dir = process.env.KERBSIDE_BROWSER_SHOTS ||
              path.join(__dirname, '..', '..', 'build-web', 'browser-shots');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
};
const shot = (page, name) => page.screenshot({ path: path.join(shotDir(), name + '.png') });

// The canvas's pixels, read back through a screenshot: how many differ from the
// most common colour, out of how many.
async function variety(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const c = document.getElementById('canvas');
      const t = document.createElement('canvas');
      t.width = 160; t.height = 90;
      const g = t.getContext('2d');
      g.drawImage(c, 0, 0, t.width, t.height);
      const d = g.getImageData(0, 0, t.width, t.height).data;
      const counts = new Map();
      for (let i = 0; i < d.length; i += 4) {
        const k = (d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3);
        counts.set(k, (counts.get(k) || 0) + 1);
      }
      const most = Math.max(...counts.values());
      resolve({ total: t.width * t.height, other: t.width * t.height - most, colours: counts.size });
    });
  }));
}

module.exports = { serve, launch, open, ready, command, sceneIs, tap, toPage, shot, shotDir,
                   variety, kPhone };

// Taps the widget of the object at PATH where the game draws it (the game says
// where, in drawable pixels: the page's CSS pixels times the pixel ratio).
async function tapObject(page, path) {
  const where = await command(page, 'where ' + path);
  if (where.startsWith('error')) throw new Error(`${path}: ${where}`);
  const [x, y] = where.split(' ').map(Number);
  const ratio = await page.evaluate(() => devicePixelRatio);
  await page.touchscreen.tap(x / ratio, y / ratio);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(page, what, test, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await test()) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

const isActive = async (page, path) => (await command(page, 'active ' + path)) === 'true';

// A player closing the full-screen house ad: any tap after its first second.
async function closeInterstitial(page) {
  if ((await command(page, 'interstitial')) !== 'up') return false;
  await sleep(1200);
  const { w, h } = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  await page.touchscreen.tap(w / 2, h / 2);
  await until(page, 'the interstitial to close',
              async () => (await command(page, 'interstitial')) !== 'up');
  return true;
}

// Taps until `done` holds: each round closes an interstitial in the way, if any.
async function tapThrough(page, path, done, timeout = 20000) {
  await until(page, path + ' on screen', async () => {
    await closeInterstitial(page);
    return !(await command(page, 'where ' + path)).startsWith('error');
  }, timeout);
  await tapObject(page, path);
  await until(page, 'after tapping ' + path, async () => {
    await closeInterstitial(page);
    return done();
  }, timeout);
}

// A test's steps, printed as they pass; the first failure ends the run with exit 1.
async function run(name, body) {
  const started = Date.now();
  try {
    await body((line) => console.log(`  ok  ${line}  (${((Date.now() - started) / 1000).toFixed(1)} s)`));
    console.log(`${name}: passed`);
  } catch (e) {
    console.log(`${name}: FAILED: ${e.stack || e}`);
    process.exitCode = 1;
  }
}

// The built page's folder: the first argument, else build-web beside the sources.
const builtPage = () => path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build-web'));

// A fresh browser profile (its IndexedDB empty) in the system's temporary folder.
const freshProfile = () => fs.mkdtempSync(path.join(require('os').tmpdir(), 'kerbside-browser-'));

// From wherever the game starts to the parking grid, by taps.
async function toParkingGrid(page) {
  if ((await command(page, 'scene')) === 'Splash')
    await tapThrough(page, 'UI/Canvas/AcceptButton',
                       async () => (await command(page, 'scene')) === 'MM');
  await sceneIs(page, 'MM');
  await tapThrough(page, 'UI/MainMenuPanel/PlayButton', () => isActive(page, 'UI/ModesPanel'));
  await tapThrough(page, 'UI/ModesPanel/ParkingButton',
                     () => isActive(page, 'UI/levelpanel1'));
}

// On into parking level 1 from the grid, by a tap.
async function toLevel1(page) {
  await tapThrough(page, 'UI/levelpanel1/Level1',
                   async () => (await command(page, 'scene')) === 'GamePlayParking', 30000);
}

Object.assign(module.exports, { toParkingGrid, toLevel1, tapObject, sleep, until, isActive, closeInterstitial, tapThrough,
                                run, builtPage, freshProfile });
