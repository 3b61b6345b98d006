// The web build in a real browser: headless Chromium (playwright-core) on the built site.
//
// A phone-sized touch page answers the consent screen, closes the tutorial, taps PLAY with a real
// touch, steers with a real drag, plays the run to its end, banks the Gold, flips both mute
// switches and buys an upgrade; after a reload the Gold, the purchase and the switches are still
// there. The events feed comes from the test's own loopback server on another origin (with CORS)
// and must end up in the save. A second run starts with a real mouse click. Then the faults: a
// feed host that sends no CORS permission is logged as blocked, a page without IndexedDB plays
// and says progress cannot be kept, and a browser without WebGL2 gets a clear message only.
// Two pages of one context (two tabs) hand the game over with "Play here" and keep the Gold of
// both; storage deleted or cleared mid-session takes the next save; the console stays quiet.
//
// Replays: the golden replay (tests/replay/golden) is watched with ?replay=URL and must end in
// the final state the desktop builds reach; a damaged one, one from another origin and a dropped
// file that is no replay are refused with a message, and watching stores nothing. A run played
// on a 390x844 phone (pixel ratio 3, touch) is reported from the settings panel, and the desktop
// build plays the downloaded report to the same hashes; a trap in the module keeps the run with
// a crash record, and the next start says so once.
//
// Layout, with the banner up, on a DPR 3 touch page: Enter answers the consent screen; at
// 360x640, 360x740, 390x844 (47 px top and 34 px bottom insets), 412x915, 740x360 and 1280x720
// the banner ends at the bottom of the safe area, no named element of the menu (with the alert),
// a run or the end screen meets it or the top inset, every button is at least 44 x 44 CSS px on a
// phone held upright, and a phone on its side is asked to turn upright (window.brindlemoor.locate
// gives the boxes). A second real finger on BOOST presses it while the first steers, and the
// first steers on once the second lifts.
//
// Loading: a first visit on a slow phone network (service worker blocked) downloads under 1 MB
// with a loading bar that fills by bytes; the first visit with the service worker downloads nothing
// twice; a repeat visit downloads under 50 KB; once visited, a server that answers 503 or hangs
// still lets the game start from the cache. The site's icons are the sizes the manifest says, and
// the maskable one keeps its picture inside the central circle.
//
// Measured and printed (goals, not failures, except the bytes downloaded): the bytes of each
// visit, the time from navigation to the first playable frame (on the slow network with the CPU
// slowed 4x, and unthrottled), and the time inside the frame function while cruising. Phone
// screenshots, the loading screen's among them, are kept in build/web/test-artifacts/.
//
//   node tests/web/browser_test.mjs [SITE_DIR] [ARTIFACT_DIR]
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = resolve(process.argv[2] || join(here, '../../build/web/site'));
const artifactDir = resolve(process.argv[3] || join(siteDir, '../test-artifacts'));
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
// The desktop build that plays what the browser recorded.
const desktopGame = resolve(process.env.BRINDLEMOOR_DESKTOP || join(here, '../../build/debug/bin/brindlemoor'));

// Plays a replay (or report) on the desktop build: {code, message}.
function playOnDesktop(file) {
  return new Promise((done) => {
    execFile(desktopGame, ['--headless', '--replay', file], { timeout: 60000 }, (error, stdout, stderr) => {
      done({ code: error ? (error.code ?? -1) : 0, message: stderr.split('\n').filter((l) => l.startsWith('replay ')).join('\n') });
    });
  });
}

const FEED_EVENTS = { Events: [{ name: 0, Values: [120, 240, 360] }, { name: 1, Values: [3, 6, 9] }] };
const GUARD_FEED = { CaptureDisabler: [{ name: 'unsecure', Value: 80 }] };
const FIRST_VISIT_LIMIT = 1000 * 1000;
const REPEAT_VISIT_LIMIT = 50 * 1000;
// A slow 4G phone: 150 ms round trips, 1.6 Mbit/s down.
const SLOW_4G = { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 93750 };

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

const goldenDir = join(here, '../replay/golden');
const golden = await readFile(join(goldenDir, 'golden.bmreplay'));
const goldenState = (await readFile(join(goldenDir, 'golden.state'), 'utf8')).trim();
// Replays the site serves for the test: the golden one and a copy cut off half way.
const testReplays = { '/test-replays/golden.bmreplay': golden, '/test-replays/cut.bmreplay': golden.subarray(0, golden.length >> 1) };

let feedHost = '';
// 'up', or a server in trouble: '503' answers every request so, 'hang' never answers.
let siteMode = 'up';
const hanging = [];
const siteRoutes = async (req, res) => {
  if (siteMode === '503') {
    res.writeHead(503, { 'Content-Type': 'text/plain', 'Retry-After': '60' }).end('down for maintenance\n');
    return true;
  }
  if (siteMode === 'hang') {
    hanging.push(res);
    return true;
  }
  const replay = testReplays[req.url.split('?')[0]];
  if (replay) {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': replay.length }).end(replay);
    return true;
  }
  // No settings (feedHost null): the game's own defaults, the bundled feeds among them.
  if (req.url.split('?')[0] !== '/settings.toml' || feedHost === null) return false;
  res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' })
    .end(`[feeds]\nhost = "${feedHost}"\ntimeout_s = 10\n`);
  return true;
};

// ---- Page helpers

const untilReady = (page) => page.evaluate(() => Promise.race([
  window.brindlemoor.ready,
  new Promise((_, reject) => setTimeout(() => reject(new Error('the scene was not ready in 20 s')), 20000)),
]));

// The page's console lines, and the site's answers that were errors (status and address).
const consoles = new WeakMap();
const failures = new WeakMap();
// The game's own log lines, as the dumps hand them over.
const gameLogs = new WeakMap();

async function openPage(context) {
  const page = await context.newPage();
  const log = [];
  const failed = [];
  consoles.set(page, log);
  failures.set(page, failed);
  gameLogs.set(page, []);
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`pageerror: ${e.message}`));
  page.on('response', (r) => {
    if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`);
  });
  await page.goto(site.origin + '/');
  return { page, log };
}

async function openGame(context) {
  const opened = await openPage(context);
  await untilReady(opened.page);
  return opened;
}

// The bytes a page downloads, as the browser counts them (compressed, headers included).
async function countBytes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const counter = { bytes: 0, files: {} };
  cdp.on('Network.responseReceived', (e) => { counter.files[e.requestId] = { url: e.response.url, bytes: 0 }; });
  cdp.on('Network.loadingFinished', (e) => {
    counter.bytes += e.encodedDataLength;
    if (counter.files[e.requestId]) counter.files[e.requestId].bytes = e.encodedDataLength;
  });
  counter.cdp = cdp;
  counter.byFile = () => Object.fromEntries(Object.values(counter.files).map((f) => [new URL(f.url).pathname, f.bytes]));
  return counter;
}

async function dump(page) {
  const d = await page.evaluate(() => window.brindlemoor.dump());
  if (d && Array.isArray(d.log)) gameLogs.get(page).push(...d.log);
  return d;
}
const command = async (page, line) => {
  const answer = await page.evaluate((l) => window.brindlemoor.command(l), line);
  assert.equal(answer.ok, true, `command "${line}": ${answer.message}`);
  return answer;
};

const locate = (page, name) => page.evaluate((n) => window.brindlemoor.locate(n), name);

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

// Until every write has reached IndexedDB.
async function flushed(page) {
  await page.waitForFunction(() => Module._bm_storage_pending() === 0, null, { timeout: 5000 });
}

// One run that earns Gold for sure (a smashed prop), ended by a crash, banked on the menu.
async function earnInRun(page) {
  await command(page, 'ads fill off');
  await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  await tap(page, 'PlayButton');
  await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.mainMenu === false);
  await command(page, 'call GM UpgradeSystem.IncreasePointsByPropValue 2 5');
  await command(page, 'call Car CarController.CrashedIntoBlock');
  let d;
  for (let i = 0; i < 40 && !(d = await dump(page)).objects.endPlayScreen; ++i) {
    // A revive offered (an ad was loaded before) is declined.
    await command(page, d.objects.reviveScreen && d.objects.noThanksButton ? 'click noThanksButton' : 'seconds 2');
  }
  assert.equal(d.objects.endPlayScreen, true, 'the run did not end');
  await command(page, 'seconds 2.5');
  await click(page, 'backToMainMenuButton');
  return (await waitFor(page, 'the menu after the run', (s) => s.objects.mainMenu === true)).save.totalPoints;
}

// The page's own screen over the game (a notice with a button), once it shows.
async function pageScreen(page) {
  await page.waitForSelector('#message:not([hidden])', { timeout: 10000 });
  return (await page.textContent('#message')).replace(/\s+/g, ' ').trim();
}

// The GPU takes the page's WebGL context back, and later gives it again (as a phone does).
async function loseGraphics(page) {
  await page.evaluate(() => {
    window.bmLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.bmLoseContext.loseContext();
  });
  assert.match(await pageScreen(page), /^Restoring graphics…/);
}
async function restoreGraphics(page) {
  await page.evaluate(() => window.bmLoseContext.restoreContext());
  await page.waitForSelector('#message', { state: 'hidden', timeout: 5000 });
}

// The page out of sight and back, as the browser tells it.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The game's clock and the car over half a second: what moved.
async function movement(page) {
  const a = await dump(page);
  await page.waitForTimeout(500);
  const b = await dump(page);
  return { time: b.time - a.time, z: b.car.z - a.car.z };
}

// "Paused — tap to continue" is on screen and the game stands until it is tapped.
async function tapToContinue(page) {
  assert.ok(await locate(page, 'paused'), 'no "Paused — tap to continue" on screen');
  const still = await movement(page);
  assert.deepEqual(still, { time: 0, z: 0 }, 'the game went on before the tap');
  await tap(page, 'paused');
  await page.waitForFunction(() => Module.ccall('bm_locate', 'string', ['string'], ['paused']) === 'null', null,
    { timeout: 5000 });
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


// Two real fingers: the first lands on the road and steers, the second taps BOOST while the first
// is still down; then the first steers on, alone.
async function secondFingerOnBoost(page, road) {
  const boost = await centreOf(page, 'boostButton');
  const cdp = await page.context().newCDPSession(page);
  const first = (x) => ({ x, y: road.y, id: 1 });
  const second = { x: boost.x, y: boost.y, id: 2 };
  await dump(page);  // the log from here on
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first(road.x)] });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first(road.x), second] });
  await page.waitForTimeout(100);
  // The points a touchEnd names are the ones that lift.
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [second] });
  let d = await waitFor(page, 'the boost press', (s) => s.log.some((l) => l.includes('Boost Pressed')) || s.car.startBoostTimer);
  const x0 = d.car.x;
  for (let i = 1; i <= 8; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [first(road.x - 12 * i)] });
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(200);
  d = await dump(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
  assert.notEqual(d.car.x, x0, 'the first finger stopped steering when the second lifted');
}

// Back to the main menu from a run, whether the car still drives or has crashed.
async function backToMenu(page) {
  for (let i = 0; i < 60; ++i) {
    const d = await dump(page);
    if (d.objects.mainMenu) return;
    const next = d.objects.backButton && d.buttons.backButton ? 'click backButton'
      : d.objects.reviveScreen && d.objects.noThanksButton ? 'click noThanksButton'
        : d.objects.endPlayScreen && d.objects.backToMainMenuButton ? 'click backToMainMenuButton' : 'seconds 1';
    await command(page, next);
  }
  assert.fail('the main menu did not come back');
}

// The sizes a phone and a desktop show the page at; the notch-and-home-bar phone gets its insets.
const LAYOUT_SIZES = [
  { width: 360, height: 640 }, { width: 360, height: 740 },
  { width: 390, height: 844, insets: { top: 47, bottom: 34 } }, { width: 412, height: 915 },
  { width: 740, height: 360 }, { width: 1280, height: 720 },
];

const nextFrames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// At every size: the banner at the bottom inside the safe area, no named element meeting it or
// the insets, every button at least 44 x 44 on a phone held upright, and a phone on its side
// asked to turn upright.
async function checkLayout(page, names, buttons, stage = {}) {
  const problems = [];
  for (const size of LAYOUT_SIZES) {
    const inset = size.insets || {};
    await page.setViewportSize({ width: size.width, height: size.height });
    await page.evaluate((i) => {
      for (const side of ['top', 'right', 'bottom', 'left']) {
        if (i[side]) document.documentElement.style.setProperty(`--safe-area-${side}`, `${i[side]}px`);
        else document.documentElement.style.removeProperty(`--safe-area-${side}`);
      }
    }, inset);
    await nextFrames(page);
    const at = `${size.width}x${size.height}`;
    if (size.width > size.height && size.width < 1000) {
      // Turned upright is asked for instead, and the game waits: what lies under it is not checked.
      if (!(await locate(page, 'upright'))) problems.push(`${at}: no "turn upright" screen`);
      const t0 = (await dump(page)).time;
      await page.waitForTimeout(200);
      if ((await dump(page)).time !== t0) problems.push(`${at}: the game's clock runs under the "turn upright" screen`);
      continue;
    }
    if (stage.before) await stage.before();
    const banner = await locate(page, 'banner');
    if (!banner) {
      problems.push(`${at}: no banner`);
      continue;
    }
    const bottom = size.height - (inset.bottom || 0);
    if (Math.abs(banner.y + banner.height - bottom) > 1) problems.push(`${at}: the banner ends at ${banner.y + banner.height}, not ${bottom}`);
    for (const name of names) {
      const box = await locate(page, name);
      if (!box) {
        problems.push(`${at}: ${name} is not on screen`);
        continue;
      }
      const meets = box.x < banner.x + banner.width && banner.x < box.x + box.width &&
        box.y < banner.y + banner.height && banner.y < box.y + box.height;
      if (meets) problems.push(`${at}: ${name} meets the banner`);
      if (box.y < (inset.top || 0) - 0.5) problems.push(`${at}: ${name} is under the top inset (y ${box.y})`);
      const upright = size.height > size.width;
      if (upright && buttons.includes(name) && (box.width < 44 || box.height < 44)) {
        problems.push(`${at}: ${name} is ${box.width.toFixed(0)} x ${box.height.toFixed(0)}`);
      }
    }
    if (stage.after) await stage.after();
  }
  await page.setViewportSize({ width: 360, height: 740 });
  await page.evaluate(() => ['top', 'right', 'bottom', 'left'].forEach((s) => document.documentElement.style.removeProperty(`--safe-area-${s}`)));
  await nextFrames(page);
  assert.deepEqual(problems, []);
}

// ---- The test

const site = await listen(siteDir, siteRoutes);
const feeds = await listen(siteDir, feedRoutes(true));
const noCors = await listen(siteDir, feedRoutes(false));
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu-vsync', '--disable-frame-rate-limit'] });
let failed = false;
try {
  await mkdir(artifactDir, { recursive: true });

  const phone = { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };

  begin('the golden replay plays in the browser to the final state of the desktop builds');
  const watching = await browser.newContext(phone);
  const watchPage = await watching.newPage();
  const watchResult = async (query) => {
    await watchPage.goto(`${site.origin}/?${query}`);
    return watchPage.evaluate(() => Promise.race([window.brindlemoor.replayResult,
      new Promise((_, reject) => setTimeout(() => reject(new Error('no verdict in 60 s')), 60000))]));
  };
  let verdict = await watchResult('replay=/test-replays/golden.bmreplay&fast');
  assert.equal(verdict.ok, true, verdict.message);
  assert.match(verdict.message, new RegExp(`final state ${goldenState}$`));
  results.goldenInBrowser = verdict.message;

  begin('a damaged replay, one from another origin and a file that is no replay are refused');
  verdict = await watchResult('replay=/test-replays/cut.bmreplay');
  assert.equal(verdict.ok, false);
  assert.match(verdict.message, /cut\.bmreplay.*(truncated|cut off|damaged)/);
  assert.match(await watchPage.textContent('#notice'), /truncated|cut off|damaged/);
  verdict = await watchResult(`replay=${encodeURIComponent(feeds.origin + '/test-replays/golden.bmreplay')}`);
  assert.equal(verdict.ok, false);
  assert.match(verdict.message, /only watched from this site/);
  // A file dropped on the page: chosen with the picker here, which takes the same path.
  await watchPage.goto(`${site.origin}/?replay=`);
  await watchPage.setInputFiles('#watch-file', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a replay') });
  verdict = await watchPage.evaluate(() => window.brindlemoor.replayResult);
  assert.equal(verdict.ok, false);
  assert.match(verdict.message, /notes\.txt/);
  const databases = await watchPage.evaluate(() => indexedDB.databases());
  assert.deepEqual(databases, [], 'watching opened the page\'s storage');
  await watching.close();
  feedHost = `${feeds.origin}/feeds`;

  begin('a first visit on a slow phone network downloads under 1 MB, the bar filling by bytes');
  {
    const slow = await browser.newContext({ ...phone, serviceWorkers: 'block' });
    const page = await slow.newPage();
    const counter = await countBytes(page);
    await counter.cdp.send('Network.emulateNetworkConditions', SLOW_4G);
    await counter.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.goto(site.origin + '/', { waitUntil: 'commit' });
    const bar = [];
    let shotTaken = false;
    while (!(await page.evaluate(() => window.brindlemoorReadyAt !== undefined))) {
      const state = await page.evaluate(() => {
        const loading = document.getElementById('loading');
        const fill = document.getElementById('loading-fill');
        return loading && fill && !loading.hidden
          ? { text: document.getElementById('loading-text').textContent, width: fill.style.width } : null;
      });
      if (state) {
        bar.push(state);
        if (!shotTaken && parseInt(state.width, 10) >= 30) {
          shotTaken = true;
          await page.screenshot({ path: join(artifactDir, 'phone-loading.png') });
        }
      }
      await page.waitForTimeout(100);
    }
    results.slowFirstVisit = { firstPlayableFrameMs: await page.evaluate(() => window.brindlemoorReadyAt),
      bytes: counter.bytes, byFile: counter.byFile() };
    assert.ok(counter.bytes < FIRST_VISIT_LIMIT, `the first visit downloaded ${counter.bytes} bytes`);
    assert.deepEqual([...new Set(bar.map((b) => b.text))], ['Loading…'], 'the loading text changed');
    const widths = bar.map((b) => parseInt(b.width || '0', 10));
    assert.ok(widths.every((w, i) => i === 0 || w >= widths[i - 1]), `the bar went back: ${widths.join(' ')}`);
    assert.ok(widths.some((w) => w > 10 && w < 90), `the bar jumped: ${widths.join(' ')}`);
    await slow.close();
  }

  const context = await browser.newContext(phone);

  begin('the page loads and the scene is ready, and the service worker downloads nothing twice');
  const sentBefore = site.server.bytesSent();
  let { page, log } = await openGame(context);
  results.firstPlayableFrameMs = await page.evaluate(() => window.brindlemoorReadyAt);
  await page.evaluate(() => navigator.serviceWorker.ready);
  // The worker installs from what the page kept: nothing more comes from the server.
  await page.waitForTimeout(300);
  results.firstVisitBytesSent = site.server.bytesSent() - sentBefore;
  assert.ok(results.firstVisitBytesSent < FIRST_VISIT_LIMIT,
    `the first visit with the service worker took ${results.firstVisitBytesSent} bytes from the server`);

  assert.equal(await page.evaluate(() => document.scrollingElement.scrollHeight <= window.innerHeight), true,
    'the page scrolls');
  await command(page, 'ads fill off');

  begin('the consent screen is answered with a real tap');
  await tap(page, 'consent.accept');
  await page.waitForTimeout(200);
  assert.equal(await locate(page, 'consent.accept'), null, 'the consent screen is still up');
  assert.equal(await locate(page, 'NoSuchButton'), null, 'a name nothing carries is located');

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
  assert.equal(d.objects.endPlayScreen, true, `the run did not end: ${JSON.stringify({ objects: Object.fromEntries(Object.entries(d.objects).filter(([, v]) => v)), car: d.car, timer: d.timer, network: d.network })}`);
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

  begin('the console holds no debug lines, no player ID, no failed request, no folder warning and no GL error');
  const playerId = (await dump(page)).save.UniqueUserID;
  assert.ok(playerId, 'no player ID to look for');
  assert.deepEqual(log.filter((l) => /\[debug\]|other users|mode 777|Failed to load resource|GL_INVALID/.test(l) ||
    l.includes(playerId)), []);
  assert.deepEqual(failures.get(page), []);

  begin('after a reload the Gold, the purchase and the switches are still there');
  begin("the site's icons are the sizes the manifest says, the maskable one inside its circle");
  results.icons = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const load = (src) => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error(`${src} did not load`));
      image.src = src;
    });
    const out = { id: manifest.id, orientation: manifest.orientation, screenshots: manifest.screenshots.length, icons: [] };
    for (const icon of [...manifest.icons, { src: document.querySelector('link[rel=apple-touch-icon]').href,
      sizes: '180x180', purpose: 'apple-touch' }]) {
      if (icon.sizes === 'any') continue;
      const image = await load(new URL(icon.src, location.href).href);
      const entry = { purpose: icon.purpose, sizes: icon.sizes, drawn: `${image.naturalWidth}x${image.naturalHeight}` };
      if (icon.purpose === 'maskable') {
        // Outside the circle of 80% of the width: the plain background only. Inside: the picture.
        const c = document.createElement('canvas');
        c.width = image.naturalWidth;
        c.height = image.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(image, 0, 0);
        const px = g.getImageData(0, 0, c.width, c.height).data;
        const back = [px[0], px[1], px[2]];
        const r = 0.4 * c.width;
        let outsideOther = 0;
        const insideColours = new Set();
        for (let y = 0; y < c.height; ++y) {
          for (let x = 0; x < c.width; ++x) {
            const i = 4 * (y * c.width + x);
            const same = px[i] === back[0] && px[i + 1] === back[1] && px[i + 2] === back[2] && px[i + 3] === 255;
            if (Math.hypot(x + 0.5 - c.width / 2, y + 0.5 - c.height / 2) > r) outsideOther += same ? 0 : 1;
            else insideColours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
          }
        }
        entry.outsideOther = outsideOther;
        entry.insideColours = insideColours.size;
      }
      out.icons.push(entry);
    }
    return out;
  });
  assert.equal(results.icons.orientation, 'portrait');
  assert.ok(results.icons.id, 'the manifest has no id');
  assert.ok(results.icons.screenshots >= 1, 'the manifest has no screenshot');
  for (const icon of results.icons.icons) assert.equal(icon.drawn, icon.sizes, `the ${icon.purpose} icon`);
  assert.deepEqual(results.icons.icons.map((i) => i.sizes).sort(), ['180x180', '192x192', '512x512', '512x512']);
  const maskable = results.icons.icons.find((i) => i.purpose === 'maskable');
  assert.equal(maskable.outsideOther, 0, 'the maskable picture reaches outside its circle');
  assert.ok(maskable.insideColours > 50, 'the maskable icon is empty');

  // Every durable write is flushed to IndexedDB; wait for the last flush to land.
  await flushed(page);
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  d = await dump(page);
  assert.deepEqual({ gold: d.save.totalPoints, distanceLevel: d.save.distanceLevel, muteMusic: d.save.muteMusic,
    muteSounds: d.save.muteSounds }, kept);
  assert.equal(d.audio.BGM.muted, true, 'the music plays again after the reload');

  begin('a second tab says "Brindlemoor is open in another tab" and waits');
  const second = (await openPage(context)).page;
  assert.match(await pageScreen(second), /^Brindlemoor is open in another tab .*Play here$/);
  assert.equal(await second.evaluate(() => window.brindlemoor.dump()), null, 'the second tab runs the game');
  await second.screenshot({ path: join(artifactDir, 'phone-other-tab.png') });

  begin('Gold earned in the first tab while the second waits');
  const goldFirst = await earnInRun(page);
  assert.ok(goldFirst > kept.gold, `the run earned nothing (${goldFirst})`);

  begin('"Play here" moves the game: the first tab stops and says so, the second reads what it wrote');
  await second.tap('#message-button');
  await untilReady(second);
  d = await dump(second);
  assert.equal(d.save.totalPoints, goldFirst);
  assert.match(await pageScreen(page), /^Brindlemoor is open in another tab/);
  assert.equal((await page.evaluate(() => window.brindlemoor.command('seconds 1'))).ok, false, 'the first tab still runs');
  assert.equal(await page.evaluate(() => Module.bmAudio.context.state), 'suspended');

  begin('Gold from both tabs is kept after a reload');
  const goldBoth = await earnInRun(second);
  assert.ok(goldBoth > goldFirst, `the second run earned nothing (${goldBoth})`);
  await flushed(second);
  await second.reload();
  await untilReady(second);
  assert.equal((await dump(second)).save.totalPoints, goldBoth);

  begin('"Play here" in the first tab again: it reads the folder before it writes');
  await page.tap('#message-button');
  await page.waitForSelector('#message', { state: 'hidden', timeout: 10000 });
  assert.equal((await dump(page)).save.totalPoints, goldBoth);
  assert.match(await pageScreen(second), /^Brindlemoor is open in another tab/);
  await second.close();
  await earnInRun(page);
  kept.gold = (await dump(page)).save.totalPoints;

  begin('site data cleared mid-session: the next save opens storage again and lands');
  const cdp = await context.newCDPSession(page);
  const clearings = {
    'the database deleted': () => page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase('/data');
      request.onsuccess = resolve;
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('the game keeps the database open'));
    })),
    // As the browser's "clear site data" does: the page's connection is closed under it.
    'site data cleared': () => cdp.send('Storage.clearDataForOrigin', { origin: site.origin, storageTypes: 'indexeddb' }),
  };
  for (const [how, clear] of Object.entries(clearings)) {
    const muted = (await dump(page)).save.muteMusic;
    await flushed(page);
    await clear();
    for (const line of ['click SettingsButton', 'click MusicToggle', 'click SettingsCloseButton']) await command(page, line);
    await waitFor(page, 'the switch', (s) => s.save.muteMusic !== muted);
    await flushed(page);
    assert.equal(await page.isVisible('#notice'), false, `${how}: the page says: ${await page.textContent('#notice')}`);
    await page.reload();
    await untilReady(page);
    d = await dump(page);
    assert.deepEqual({ gold: d.save.totalPoints, muteMusic: d.save.muteMusic }, { gold: kept.gold, muteMusic: 1 - muted },
      `${how}: what was in memory did not reach storage`);
  }

  begin('the graphics lost in the menu: "Restoring graphics…", then the menu as it was');
  await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  await loseGraphics(page);
  await page.screenshot({ path: join(artifactDir, 'phone-restoring-graphics.png') });
  await restoreGraphics(page);
  await tapToContinue(page);
  assert.ok(await canvasColours(page) > 50, 'the menu did not come back');
  assert.equal((await dump(page)).objects.mainMenu, true);

  begin('PLAY with a real mouse click');
  await click(page, 'PlayButton');
  await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.mainMenu === false);
  await page.screenshot({ path: join(artifactDir, 'phone-run.png') });

  begin('the graphics lost mid-run: the run stands meanwhile and goes on from where it was');
  await waitFor(page, 'the car driving', (s) => s.car.z > 5);
  await loseGraphics(page);
  assert.deepEqual(await movement(page), { time: 0, z: 0 }, 'the run went on unseen');
  await restoreGraphics(page);
  await page.screenshot({ path: join(artifactDir, 'phone-paused.png') });
  assert.ok(await canvasColours(page) > 50, 'the picture did not come back');
  await tapToContinue(page);
  assert.ok((await movement(page)).z > 0, 'the run did not go on');

  begin('a hidden page stops the clock, the car and the sound; back, the run waits for a tap');
  await setHidden(page, true);
  assert.deepEqual(await movement(page), { time: 0, z: 0 }, 'the run went on while hidden');
  assert.equal(await page.evaluate(() => Module.bmAudio.context.state), 'suspended');
  await setHidden(page, false);
  assert.equal(await page.evaluate(() => Module.bmAudio.context.state), 'suspended', 'sound before the tap');
  await tapToContinue(page);
  assert.ok((await movement(page)).z > 0, 'the run did not go on');
  await page.waitForFunction(() => Module.bmAudio.context.state === 'running', null, { timeout: 5000 });

  begin('a page left (pagehide) and shown again (pageshow) waits for a tap too');
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
  assert.deepEqual(await movement(page), { time: 0, z: 0 }, 'the run went on while the page was left');
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })));
  await tapToContinue(page);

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

  begin('a repeat visit downloads under 50 KB');
  {
    const sent = site.server.bytesSent();
    const counter = await countBytes(page);
    await page.reload();
    await untilReady(page);
    results.repeatVisit = { bytes: counter.bytes, bytesSent: site.server.bytesSent() - sent, byFile: counter.byFile() };
    await counter.cdp.detach();
    assert.ok(results.repeatVisit.bytes < REPEAT_VISIT_LIMIT, `the repeat visit downloaded ${results.repeatVisit.bytes} bytes`);
    assert.ok(results.repeatVisit.bytesSent < REPEAT_VISIT_LIMIT,
      `the repeat visit took ${results.repeatVisit.bytesSent} bytes from the server`);
  }

  begin('with the server answering 503, or not at all, the game starts from the cache');
  for (const mode of ['hang', '503']) {
    siteMode = mode;
    const started = Date.now();
    await page.reload({ waitUntil: 'commit' });
    await untilReady(page);
    results[`startedWhenServer${mode}Ms`] = Date.now() - started;
    assert.equal((await dump(page)).save.distanceLevel, kept.distanceLevel, `the save with the server ${mode}`);
    siteMode = 'up';
    for (const res of hanging.splice(0)) res.destroy();
  }
  await page.close();
  await context.close();

  begin('nothing covers a control at any size, inside the safe area, with the banner up');
  // Boxes are CSS pixels whatever the density; one device pixel a CSS pixel keeps the resizes quick.
  const layoutContext = await browser.newContext({ ...phone, deviceScaleFactor: 1 });
  ({ page } = await openGame(layoutContext));
  // Enter answers the consent screen in the browser as in the window.
  await page.waitForFunction(() => window.brindlemoor.locate('consent.accept') !== null);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.brindlemoor.locate('consent.accept') === null, null, { timeout: 5000 });
  await waitFor(page, 'the banner', (s) => s.ads.bannerShown === true);
  await waitFor(page, 'the tutorial', (s) => s.objects.tutorial === true);
  await tap(page, 'TutorialCloseButton');
  await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  // No Gold yet: buying shows the alert.
  const menuButtons = ['PlayButton', 'SettingsButton', 'buyBoostButton', 'buyDistanceButton', 'nextCarButton'];
  await checkLayout(page, [...menuButtons, 'GoldPanel', 'alertPP'], menuButtons,
    { before: () => command(page, 'click buyBoostButton') });

  begin('a second finger presses BOOST while the first steers, and the first steers on after it lifts');
  await command(page, 'click PlayButton');
  await waitFor(page, 'the car driving', (s) => s.car.z > 5);
  const canvasBox = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  await secondFingerOnBoost(page, { x: canvasBox.x + canvasBox.width / 2, y: canvasBox.y + canvasBox.height * 0.6 });
  await backToMenu(page);

  begin('a run, at every size');
  // A fresh run at each size: the car drives straight and would not last them all.
  const runButtons = ['boostButton', 'backButton'];
  await checkLayout(page, [...runButtons, 'SteerHint', 'DuringPlayPointsDisplay'], runButtons, {
    before: async () => {
      await command(page, 'click PlayButton');
      await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.carControlCanvas === true);
    },
    after: () => backToMenu(page),
  });

  begin('the end screen, at every size');
  await command(page, 'click PlayButton');
  await waitFor(page, 'the run', (s) => s.car.active === true);
  await command(page, 'call GM GameManager.EndPlay');
  await command(page, 'seconds 2.5');
  assert.equal((await dump(page)).objects.endPlayScreen, true, 'no end screen');
  const endButtons = ['backToMainMenuButton', 'button_Triple'];
  await checkLayout(page, [...endButtons, 'EndGoldPanel'], endButtons);
  await layoutContext.close();

  begin('at a pixel ratio of 3 the canvas has every pixel, and driving keeps the frame time');
  for (const size of [{ width: 360, height: 740 }, { width: 390, height: 844 }]) {
    const sharp = await browser.newContext({ viewport: size, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    ({ page } = await openGame(sharp));
    await command(page, 'ads fill off');
    await tap(page, 'consent.accept');
    await waitFor(page, 'the tutorial', (s) => s.objects.tutorial === true);
    await tap(page, 'TutorialCloseButton');
    await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true && s.objects.tutorial === false);
    const pixels = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { width: c.width, height: c.height, css: c.getBoundingClientRect().toJSON() };
    });
    assert.equal(pixels.width, Math.round(pixels.css.width * 3), `the canvas is ${pixels.width} pixels wide`);
    assert.equal(pixels.height, Math.round(pixels.css.height * 3), `the canvas is ${pixels.height} pixels high`);
    await page.screenshot({ path: join(artifactDir, `phone-${size.width}x${size.height}-dpr3-menu.png`) });
    await tap(page, 'PlayButton');
    await waitFor(page, 'the run', (s) => s.car.active === true && s.objects.mainMenu === false);
    if (size.width === 360) {
      // Frames on the page's own clock while a finger steers, after a second to settle.
      await page.waitForTimeout(1000);
      const box = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
      const from = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.7 };
      const intervals = page.evaluate(() => new Promise((resolve) => {
        const times = [];
        let last = performance.now();
        const end = last + 5000;
        const step = (now) => {
          times.push(now - last);
          last = now;
          if (now < end) requestAnimationFrame(step);
          else resolve(times);
        };
        requestAnimationFrame(step);
      }));
      await drag(page, from, { x: from.x + box.width * 0.08, y: from.y }, 150);
      const times = await intervals;
      const slow = times.filter((t) => t > 33).length;
      const stats = await page.evaluate(() => JSON.parse(Module.ccall('bm_frame_stats', 'string', ['number'], [0])));
      results.sharpDriving = { frames: times.length, slowFrames: slow, slowShare: slow / times.length,
        meanMs: times.reduce((a, b) => a + b, 0) / times.length, scene: stats.scene,
        stillDriving: (await dump(page)).car.active };
    }
    await page.screenshot({ path: join(artifactDir, `phone-${size.width}x${size.height}-dpr3-run.png`) });
    await sharp.close();
  }

  begin('a run on a 390x844 phone, reported from the settings panel, plays on desktop to the same hashes');
  feedHost = null;
  const phone390 = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
    isMobile: true, acceptDownloads: true });
  ({ page, log } = await openGame(phone390));
  await tap(page, 'consent.accept');
  await waitFor(page, 'the tutorial', (s) => s.objects.tutorial === true);
  await tap(page, 'TutorialCloseButton');
  await waitFor(page, 'the menu', (s) => s.objects.mainMenu === true);
  await tap(page, 'PlayButton');
  await waitFor(page, 'the car driving', (s) => s.car.active === true && s.car.z > 5);
  {
    const box = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
    const from = { x: box.x + box.width / 2, y: box.y + box.height * 0.7 };
    await drag(page, from, { x: from.x - box.width * 0.2, y: from.y });
  }
  await command(page, 'seconds 2');
  await command(page, 'call GM GameManager.EndPlay');
  await command(page, 'seconds 3');
  await tap(page, 'backToMainMenuButton');
  await waitFor(page, 'the menu after the run', (s) => s.objects.mainMenu === true);
  await tap(page, 'SettingsButton');
  await waitFor(page, 'the settings', (s) => s.texts.musicOnOffText !== undefined && s.objects.mainMenu === false);
  const download = page.waitForEvent('download');
  await tap(page, 'ReportProblemButton');
  const reportFile = join(artifactDir, 'phone-report.bmreport');
  await (await download).saveAs(reportFile);
  const report = await readFile(reportFile);
  assert.equal(report.subarray(0, 8).toString(), 'BMREPORT');
  for (const answer of ['"build": "web"', '"width": 390', '"pixelRatio": 3', 'HeadlessChrome']) {
    assert.ok(report.includes(answer), `the report does not say ${answer}`);
  }
  let played = await playOnDesktop(reportFile);
  assert.equal(played.code, 0, played.message);
  assert.match(played.message, /every check matched/);
  results.phoneReportOnDesktop = played.message;

  begin('a trap in the module keeps the run with a crash record, and the next start says so once');
  await page.evaluate(() => setTimeout(() => Module._bm_command(0xfffffff0), 0));
  await page.waitForFunction(() => window.brindlemoorCrashKept !== undefined, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.brindlemoorCrashKept), 'stored');
  assert.ok(log.some((l) => l.includes('pageerror') && /memory access out of bounds|RuntimeError/.test(l)),
    `no trap in:\n${log.slice(-5).join('\n')}`);
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  await page.waitForTimeout(200);
  assert.match(await page.textContent('#notice'), /stopped unexpectedly last time/);
  // That it was told is stored like any write: in IndexedDB itself before the next start.
  const toldStored = () => page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      try {
        const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/crashes/told');
        get.onsuccess = () => { resolve(!!get.result); open.result.close(); };
        get.onerror = () => { resolve(false); open.result.close(); };
      } catch (e) {
        resolve(false);
        open.result.close();
      }
    };
  }));
  for (let i = 0; i < 50 && !(await toldStored()); ++i) await page.waitForTimeout(100);
  assert.equal(await toldStored(), true, 'that the crash was told never reached IndexedDB');
  const crashed = await page.evaluate(() => {
    const name = FS.readdir('/data/crashes').find((f) => f.endsWith('.bmreplay'));
    return name ? Array.from(FS.readFile(`/data/crashes/${name}`)) : null;
  });
  assert.ok(crashed, 'no crash replay kept');
  assert.deepEqual(crashed.slice(-3), [0x7f, 1, 4], 'the replay does not end with the trap\'s crash record');
  const crashFile = join(artifactDir, 'phone-crash.bmreplay');
  await writeFile(crashFile, Buffer.from(crashed));
  played = await playOnDesktop(crashFile);
  assert.equal(played.code, 1, played.message);
  assert.match(played.message, /the recorded run crashed \(signal 4\)/);
  await page.reload();
  await page.evaluate(() => window.brindlemoor.ready);
  await page.waitForTimeout(200);
  assert.equal(await page.isVisible('#notice'), false, `the crash was told twice: ${await page.textContent('#notice')}`);
  await phone390.close();
  feedHost = `${feeds.origin}/feeds`;

  begin('a feed host without CORS permission is reported as blocked');
  feedHost = `${noCors.origin}/feeds`;
  const blockedContext = await browser.newContext(phone);
  ({ page } = await openGame(blockedContext));
  const blocked = () => gameLogs.get(page).some((l) => l.includes('Failed: blocked by the browser'));
  const until = Date.now() + 10000;
  while (!(await dump(page), blocked()) && Date.now() < until) await page.waitForTimeout(100);
  assert.ok(blocked(), `no blocked line in:\n${gameLogs.get(page).join('\n')}`);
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

  begin('without Web Locks a second tab waits all the same, and "Play here" moves the game');
  const noLocks = await browser.newContext(phone);
  await noLocks.addInitScript(() => Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }));
  const holder = (await openGame(noLocks)).page;
  const waiting = (await openPage(noLocks)).page;
  assert.match(await pageScreen(waiting), /^Brindlemoor is open in another tab/);
  await waiting.tap('#message-button');
  await untilReady(waiting);
  assert.match(await pageScreen(holder), /^Brindlemoor is open in another tab/);
  await noLocks.close();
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

for (const res of hanging.splice(0)) res.destroy();
site.server.close();
feeds.server.close();
noCors.server.close();
await writeFile(join(artifactDir, 'results.json'), JSON.stringify(results, null, 2));
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
if (results.slowFirstVisit) {
  console.log(`browser test: first visit on slow 4G (150 ms, 1.6 Mbit/s), CPU slowed 4x: ${kb(results.slowFirstVisit.bytes)} ` +
    `(goal < 1000 KB), first playable frame ${results.slowFirstVisit.firstPlayableFrameMs.toFixed(0)} ms (goal < 5000 ms)`);
}
if (results.firstVisitBytesSent !== undefined) {
  console.log(`browser test: first visit with the service worker: ${kb(results.firstVisitBytesSent)} from the server (goal < 1000 KB)`);
}
if (results.repeatVisit) {
  console.log(`browser test: repeat visit: ${kb(results.repeatVisit.bytes)} downloaded, ${kb(results.repeatVisit.bytesSent)} ` +
    'from the server (goal < 50 KB)');
}
if (results.firstPlayableFrameMs !== undefined) {
  console.log(`browser test: first playable frame ${results.firstPlayableFrameMs.toFixed(0)} ms after navigation (goal < 3000 ms)`);
}
for (const mode of ['hang', '503']) {
  const ms = results[`startedWhenServer${mode}Ms`];
  if (ms !== undefined) console.log(`browser test: started from the cache with the server ${mode === '503' ? 'answering 503' : 'hanging'}: ${ms} ms`);
}
if (results.sharpDriving) {
  const f = results.sharpDriving;
  console.log(`browser test: driving at 360x740, pixel ratio 3: ${(100 * f.slowShare).toFixed(1)}% of ${f.frames} frames ` +
    `over 33 ms (goal <= 5%), mean ${f.meanMs.toFixed(1)} ms; the scene at ${f.scene.scale}x` +
    `${f.scene.multisample ? ', multisampled' : ''}`);
}
if (results.cruiseFrame) {
  for (const part of ['frame', 'game']) {
    const f = results.cruiseFrame[part];
    console.log(`browser test: ${part === 'game' ? "the game's work in the frame function" : 'the whole frame function'} ` +
      `while cruising: mean ${f.meanMs.toFixed(2)} ms, p50 ${f.p50Ms.toFixed(2)} ms, p95 ${f.p95Ms.toFixed(2)} ms, ` +
      `max ${f.maxMs.toFixed(2)} ms over ${f.samples} frames${part === 'game' ? ' (goal <= 2 ms)' : ''}`);
  }
}
if (failed) process.exit(1);
console.log('browser test: passed');
