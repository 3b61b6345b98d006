// The web build in a real browser: headless Chromium (playwright-core) on the built site.
//
// A phone-sized touch page answers the consent screen, closes the tutorial, taps PLAY with a real
// touch, steers with a real drag, plays the run to its end, banks the Gold, flips both mute
// switches and buys an upgrade; after a reload the Gold, the purchase and the switches are still
// there. The events feed comes from the test's own loopback server on another origin (with CORS)
// and must end up in the save. A second run starts with a real mouse click. Then the faults: a
// feed host that sends no CORS permission is logged as blocked, a page without IndexedDB plays
// and says progress cannot be kept, and a browser without WebGL2 gets a clear message only.
//
// Measured and printed (goals, not failures, except the download size): the gzip size of the
// site's files, the time from navigation to the first playable frame, and the time inside the
// frame function while cruising. A phone screenshot is kept in build/web/test-artifacts/.
//
//   node tests/web/browser_test.mjs [SITE_DIR] [ARTIFACT_DIR]
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = resolve(process.argv[2] || join(here, '../../build/web/site'));
const artifactDir = resolve(process.argv[3] || join(siteDir, '../test-artifacts'));
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

const FEED_EVENTS = { Events: [{ name: 0, Values: [120, 240, 360] }, { name: 1, Values: [3, 6, 9] }] };
const GUARD_FEED = { CaptureDisabler: [{ name: 'unsecure', Value: 80 }] };
const DOWNLOAD_LIMIT = 3 * 1024 * 1024;

const results = {};
let step = '';
function begin(name) {
  step = name;
  console.log(`browser test: ${name}`);
}

// ---- Servers: the site (with the settings the test wants) and two feed hosts on other origins

async function listen(root, routes) {
  const server = await serve(root, { port: 0, routes });
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

function feedRoutes(withCors) {
  return async (req, res) => {
    const cors = withCors
      ? { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type' }
      : {};
    if (req.method === 'OPTIONS') {
      res.writeHead(withCors ? 204 : 404, cors).end();
      return true;
    }
    const path = req.url.split('?')[0];
    const body = path.endsWith('/Brindlemoor/Brindlemoor.json') ? FEED_EVENTS
      : path.endsWith('/Brindlemoor/BrindlemoorUnsecureEvent.json') ? GUARD_FEED : null;
    if (!body) {
      res.writeHead(404, cors).end();
      return true;
    }
    res.writeHead(200, { 'Content-Type': 'application/json', ...cors }).end(JSON.stringify(body));
    return true;
  };
}

let feedHost = '';
const siteRoutes = async (req, res) => {
  if (req.url.split('?')[0] !== '/settings.toml') return false;
  res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' })
    .end(`[feeds]\nhost = "${feedHost}"\ntimeout_s = 10\n`);
  return true;
};

// ---- Page helpers

async function openGame(context) {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`pageerror: ${e.message}`));
  await page.goto(site.origin + '/');
  await page.evaluate(() => Promise.race([
    window.brindlemoor.ready,
    new Promise((_, reject) => setTimeout(() => reject(new Error('the scene was not ready in 20 s')), 20000)),
  ]));
  return { page, log };
}

const dump = (page) => page.evaluate(() => window.brindlemoor.dump());
const command = async (page, line) => {
  const answer = await page.evaluate((l) => window.brindlemoor.command(l), line);
  assert.equal(answer.ok, true, `command "${line}": ${answer.message}`);
  return answer;
};

async function locate(page, name) {
  return page.evaluate((n) => JSON.parse(Module.ccall('bm_locate', 'string', ['string'], [n])), name);
}

async function centreOf(page, name) {
  const box = await locate(page, name);
  assert.ok(box, `${name} is not on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function waitFor(page, what, test, seconds = 10) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const d = await dump(page);
    if (test(d)) return d;
    if (Date.now() > until) assert.fail(`${what} did not happen within ${seconds} s`);
    await page.waitForTimeout(100);
  }
}

async function tap(page, name) {
  const p = await centreOf(page, name);
  await page.touchscreen.tap(p.x, p.y);
}

async function click(page, name) {
  const p = await centreOf(page, name);
  await page.mouse.click(p.x, p.y);
}

// A finger drag through the DevTools protocol: real touch events, as a phone sends them.
async function drag(page, from, to, steps = 12) {
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p.x, y: p.y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
  for (let i = 1; i <= steps; ++i) {
    const p = { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(p) });
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(200);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Distinct colours in the canvas: a blank or one-colour frame has very few.
async function canvasColours(page) {
  return page.evaluate(() => {
    const source = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 90;
    copy.height = 160;
    const g = copy.getContext('2d');
    g.drawImage(source, 0, 0, copy.width, copy.height);
    const pixels = g.getImageData(0, 0, copy.width, copy.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return seen.size;
  });
}

async function siteDownloadBytes() {
  const sizes = {};
  const walk = async (dir, prefix) => {
    for (const entry of await readdir(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) await walk(path, `${prefix}${entry.name}/`);
      else sizes[prefix + entry.name] = gzipSync(await readFile(path), { level: 9 }).length;
    }
  };
  await walk(siteDir, '');
  return sizes;
}

// ---- The test

const site = await listen(siteDir, siteRoutes);
const feeds = await listen(siteDir, feedRoutes(true));
const noCors = await listen(siteDir, feedRoutes(false));
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu-vsync', '--disable-frame-rate-limit'] });
let failed = false;
try {
  await mkdir(artifactDir, { recursive: true });

  begin('the download is under 3 MB gzipped');
  const sizes = await siteDownloadBytes();
  const total = Object.values(sizes).reduce((a, b) => a + b, 0);
  results.downloadGzipBytes = total;
  results.downloadGzipByFile = sizes;
  assert.ok(total < DOWNLOAD_LIMIT, `the site is ${total} bytes gzipped`);

  const phone = { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  feedHost = `${feeds.origin}/feeds`;
  const context = await browser.newContext(phone);

  begin('the page loads and the scene is ready');
  let { page, log } = await openGame(context);
  results.firstPlayableFrameMs = await page.evaluate(() => window.brindlemoorReadyAt);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollHeight <= window.innerHeight), true,
    'the page scrolls');
  await command(page, 'ads fill off');

  begin('the consent screen is answered with a real tap');
  await tap(page, 'consent.accept');
  await page.waitForTimeout(200);
  assert.equal(await locate(page, 'consent.accept'), null, 'the consent screen is still up');

  begin('the feed from the loopback server is stored');
  await waitFor(page, 'the events feed', (d) => JSON.stringify(d.save && d.save.eventData) === '[120,240,360]');

  begin('the tutorial closes with a real click');
  await waitFor(page, 'the tutorial', (d) => d.objects.tutorial === true);
  await click(page, 'TutorialCloseButton');
  await waitFor(page, 'the menu', (d) => d.objects.mainMenu === true && d.objects.tutorial === false);

  begin('both mute switches flip with real taps');
  await tap(page, 'SettingsButton');
  await waitFor(page, 'the settings', (d) => d.texts.musicOnOffText === 'MUSIC: ON');
  await tap(page, 'MusicToggle');
  await tap(page, 'SoundsToggle');
  let d = await waitFor(page, 'the switches', (s) => s.save.muteMusic === 1 && s.save.muteSounds === 1);
  await tap(page, 'SettingsCloseButton');
  await waitFor(page, 'the menu again', (s) => s.objects.mainMenu === true);

  begin('PLAY is tapped with a real touch');
  await tap(page, 'PlayButton');
  d = await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.mainMenu === false);

  begin('a drag steers the car');
  await waitFor(page, 'the car driving', (s) => s.car.z > 5);
  const before = (await dump(page)).car.x;
  const box = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  const start = { x: box.x + box.width / 2, y: box.y + box.height * 0.7 };
  await drag(page, start, { x: start.x + box.width * 0.3, y: start.y });
  const after = (await dump(page)).car.x;
  assert.notEqual(after, before, 'the car did not move sideways');
  results.steer = { before, after };

  begin('the frame function while cruising');
  await page.evaluate(() => Module.ccall('bm_frame_stats', 'string', ['number'], [1]));
  await page.waitForTimeout(3000);
  results.cruiseFrame = await page.evaluate(() => JSON.parse(Module.ccall('bm_frame_stats', 'string', ['number'], [0])));

  begin('the run is played to its end');
  for (let i = 0; i < 40; ++i) {
    d = await dump(page);
    if (d.objects.endPlayScreen) break;
    await command(page, 'seconds 2');
  }
  assert.equal(d.objects.endPlayScreen, true, 'the run did not end');
  await command(page, 'seconds 2.5');
  await click(page, 'backToMainMenuButton');
  d = await waitFor(page, 'the menu after the run', (s) => s.objects.mainMenu === true);
  // What a run earns depends on its road and on what the car hits: it may be nothing.
  results.goldAfterRun = d.save.totalPoints;

  begin('an upgrade is bought');
  // The price is on the button; a first run does not always earn it, so more runs are played.
  for (let run = 0; run < 15 && (await dump(page)).save.totalPoints < 300; ++run) {
    await click(page, 'PlayButton');
    await waitFor(page, 'another run', (s) => s.car.active === true);
    for (let i = 0; i < 40 && !(await dump(page)).objects.endPlayScreen; ++i) await command(page, 'seconds 2');
    await command(page, 'seconds 2.5');
    await click(page, 'backToMainMenuButton');
    await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  }
  d = await dump(page);
  const distanceBefore = d.save.distanceLevel;
  assert.ok(d.save.totalPoints >= 300, `not enough Gold for an upgrade after several runs (${d.save.totalPoints})`);
  await tap(page, 'buyDistanceButton');
  d = await waitFor(page, 'the purchase', (s) => s.save.distanceLevel > distanceBefore);
  const kept = { gold: d.save.totalPoints, distanceLevel: d.save.distanceLevel, muteMusic: 1, muteSounds: 1 };

  begin('a screenshot is not blank and is kept');
  await page.waitForTimeout(300);
  results.canvasColours = await canvasColours(page);
  assert.ok(results.canvasColours > 50, `the canvas shows only ${results.canvasColours} colours`);
  await page.screenshot({ path: join(artifactDir, 'phone-menu.png') });
  assert.equal((await command(page, 'dump')).ok, true);
  const shot = await page.evaluate(() => window.brindlemoor.command('screenshot x.png'));
  assert.equal(shot.ok, false);
  assert.match(shot.message, /not available/);

  begin('every write reached IndexedDB');
  assert.equal(await page.isVisible('#notice'), false, `the page says: ${await page.textContent('#notice')}`);
  assert.ok(!log.some((l) => l.includes('save failed')), 'a save failed');

  begin('after a reload the Gold, the purchase and the switches are still there');
  // Every durable write is flushed to IndexedDB; wait for the last flush to land.
  await page.waitForTimeout(500);
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  d = await dump(page);
  assert.deepEqual({ gold: d.save.totalPoints, distanceLevel: d.save.distanceLevel, muteMusic: d.save.muteMusic,
    muteSounds: d.save.muteSounds }, kept);
  assert.equal(d.audio.BGM.muted, true, 'the music plays again after the reload');

  begin('PLAY with a real mouse click');
  await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  await click(page, 'PlayButton');
  await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.mainMenu === false);
  await page.screenshot({ path: join(artifactDir, 'phone-run.png') });

  begin('once loaded, the game starts offline');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  d = await dump(page);
  assert.equal(d.save.distanceLevel, kept.distanceLevel);
  await context.setOffline(false);

  begin('a damaged save in storage is kept aside and the game goes on, as on desktop');
  await page.evaluate(() => new Promise((resolve, reject) => {
    FS.writeFile('/data/svd.qnd', 'not a save record');
    FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
  }));
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  d = await dump(page);
  const files = await page.evaluate(() => FS.readdir('/data'));
  assert.ok(files.some((f) => f.startsWith('svd.qnd.corrupt-')), `no copy kept aside in ${files.join(', ')}`);
  assert.notEqual(d.save, null, 'no readable save after the recovery');
  assert.ok(d.save.totalPoints >= 0);
  await page.close();
  await context.close();

  begin('a feed host without CORS permission is reported as blocked');
  feedHost = `${noCors.origin}/feeds`;
  const blockedContext = await browser.newContext(phone);
  ({ page, log } = await openGame(blockedContext));
  const until = Date.now() + 10000;
  while (!log.some((l) => l.includes('Failed: blocked by the browser')) && Date.now() < until) await page.waitForTimeout(100);
  assert.ok(log.some((l) => l.includes('Failed: blocked by the browser')), `no blocked line in:\n${log.join('\n')}`);
  await blockedContext.close();

  begin('without IndexedDB the game plays and says progress cannot be kept');
  feedHost = `${feeds.origin}/feeds`;
  const noStorage = await browser.newContext(phone);
  await noStorage.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  ({ page, log } = await openGame(noStorage));
  assert.match(await page.textContent('#notice'), /Progress cannot be kept/);
  assert.equal(await page.isVisible('#notice'), true);
  assert.ok(log.some((l) => l.includes('progress cannot be kept')), 'the log does not say so');
  d = await dump(page);
  assert.equal(d.car !== undefined, true);
  await noStorage.close();
} catch (e) {
  failed = true;
  console.error(`browser test FAILED at "${step}": ${e.message}`);
} finally {
  await browser.close();
}

// A browser without WebGL2: the message and nothing else.
if (!failed) {
  begin('without WebGL2 the page says so');
  const noGl = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-webgl', '--disable-webgl2'] });
  try {
    const page = await noGl.newPage();
    await page.goto(site.origin + '/');
    await page.waitForSelector('#message:not([hidden])', { timeout: 5000 });
    assert.match(await page.textContent('#message'), /WebGL2/);
    assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game was loaded anyway');
  } catch (e) {
    failed = true;
    console.error(`browser test FAILED at "${step}": ${e.message}`);
  } finally {
    await noGl.close();
  }
}

site.server.close();
feeds.server.close();
noCors.server.close();
await writeFile(join(artifactDir, 'results.json'), JSON.stringify(results, null, 2));
console.log(`browser test: download ${(results.downloadGzipBytes / 1024).toFixed(0)} KiB gzipped (goal < 3072 KiB)`);
if (results.firstPlayableFrameMs !== undefined) {
  console.log(`browser test: first playable frame ${results.firstPlayableFrameMs.toFixed(0)} ms after navigation (goal < 3000 ms)`);
}
if (results.cruiseFrame) {
  for (const [part, f] of Object.entries(results.cruiseFrame)) {
    console.log(`browser test: ${part === 'game' ? "the game's work in the frame function" : 'the whole frame function'} ` +
      `while cruising: mean ${f.meanMs.toFixed(2)} ms, p50 ${f.p50Ms.toFixed(2)} ms, p95 ${f.p95Ms.toFixed(2)} ms, ` +
      `max ${f.maxMs.toFixed(2)} ms over ${f.samples} frames${part === 'game' ? ' (goal <= 2 ms)' : ''}`);
  }
}
if (failed) process.exit(1);
console.log('browser test: passed');
