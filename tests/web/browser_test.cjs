// The page in a real browser (Debian's chromium, headless, driven by playwright-core over the
// DevTools protocol): keys typed at their frames give the pictures tarvelix-headless shows of
// those frames; Escape ends the game with the report on the page, and the page plays again;
// a Gamepad API controller steers. The page's frame hooks hold the game at the frames the
// test types at or looks at.
// Usage: node browser_test.cjs --site DIR --native-build DIR --scripts DIR --packages DIR
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {test, before, after} = require('node:test');

const {option, requireFile, scratchFolder, findChromium} = require('./support.cjs');

const site = requireFile(option('--site'), 'the page (build the web preset)');
const nativeBuild = path.resolve(option('--native-build'));
const nativeRunner = requireFile(path.join(nativeBuild, 'bin', 'tarvelix-headless'),
                                 'the native tarvelix-headless (build the release preset)');
const scripts = path.resolve(option('--scripts'));
const packages = path.resolve(option('--packages'));
const playwright = require(requireFile(path.join(packages, 'node_modules', 'playwright-core'),
                                       'playwright-core (build the target web_test_packages)'));
const {PNG} = require(requireFile(path.join(packages, 'node_modules', 'pngjs'),
                                  'pngjs (build the target web_test_packages)'));

// The flags this browser needs without a GPU, a network or a desktop session.
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update',
                        '--disable-sync'];
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png'};

let server;
let address;
let browser;

function serveSite() {
  return new Promise((resolve) => {
    server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const file = path.join(site, name === '/' ? 'index.html' : name);
      if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => {
      address = `http://127.0.0.1:${server.address().port}/`;
      resolve();
    });
  });
}

before(async () => {
  await serveSite();
  browser = await playwright.chromium.launch({executablePath: findChromium(), args: kChromiumFlags});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The native runner's pictures of the given frames, as RGBA, with its report.
function nativePictures(arg, keyLines, frames) {
  const scratch = scratchFolder();
  try {
    const keys = path.join(scratch, 'run.keys');
    fs.writeFileSync(keys, keyLines.join('\n') + '\n');
    const args = [arg, '--keys', keys];
    for (const frame of frames) args.push('--shot', `${frame}:${path.join(scratch, `${frame}.png`)}`);
    const run = childProcess.spawnSync(nativeRunner, args,
                                       {cwd: path.join(nativeBuild, 'data'), encoding: 'latin1'});
    assert.equal(run.status, 0, `tarvelix-headless ${args.join(' ')}: ${run.stderr}`);
    const pictures = new Map();
    for (const frame of frames) {
      pictures.set(frame, PNG.sync.read(fs.readFileSync(path.join(scratch, `${frame}.png`))));
    }
    return {pictures, report: run.stdout};
  } finally {
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

// A page whose frame hook holds the game at every picture the test waits for.
async function openPage(url, initScript) {
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url);
  await page.evaluate(() => {
    window.testHold = {wanted: new Set(), held: null, release: null};
    window.tarvelixPage.frameHooks.push((frame) => {
      if (!window.testHold.wanted.has(frame.pictures)) return undefined;
      return new Promise((resolve) => {
        window.testHold.held = frame.pictures;
        window.testHold.release = resolve;
      });
    });
  });
  return {page, errors};
}

async function holdAt(page, pictures) {
  await page.evaluate((list) => list.forEach((p) => window.testHold.wanted.add(p)), pictures);
}

async function waitHeld(page, picture) {
  await page.waitForFunction((p) => window.testHold.held === p, picture, {timeout: 30000});
}

async function release(page) {
  await page.evaluate(() => {
    const resume = window.testHold.release;
    window.testHold.held = null;
    window.testHold.release = null;
    resume();
  });
}

// The picture the machine showed last, one pixel per pixel, as RGBA.
async function shownPicture(page) {
  const url = await page.evaluate(() => window.tarvelixPage.module.pictureCanvas.toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

function assertSamePicture(actual, expected, what) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, `${what}: size`);
  if (actual.data.equals(expected.data)) return;
  let differing = 0;
  let first = -1;
  for (let i = 0; i < actual.data.length; i += 4) {
    if (actual.data.readUInt32BE(i) !== expected.data.readUInt32BE(i)) {
      if (first < 0) first = i / 4;
      ++differing;
    }
  }
  const x = first % actual.width;
  const y = Math.floor(first / actual.width);
  const rgba = (data) => Array.from(data.subarray(first * 4, first * 4 + 4)).join(',');
  assert.fail(`${what}: ${differing} pixels differ, the first at (${x}, ${y}): ` +
              `shown ${rgba(actual.data)}, tarvelix-headless ${rgba(expected.data)}`);
}

// A key script's lines as {frame: [KeyboardEvent.code, ...]}, for the keys the tests type.
const kCodes = {'#132': 'Quote', "'": 'Backslash', esc: 'Escape'};
function codeOf(token) {
  if (kCodes[token]) return kCodes[token];
  if (/^[a-z]$/.test(token)) return `Key${token.toUpperCase()}`;
  if (/^[0-9]$/.test(token)) return `Digit${token}`;
  throw new Error(`no key for ${token}`);
}
function readKeyScript(file) {
  const frames = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const tokens = line.trim().split(/\s+/);
    if (tokens[0] === '' || tokens[0].startsWith('#')) continue;
    const frame = Number(tokens[0]);
    frames.set(frame, [...(frames.get(frame) || []), ...tokens.slice(1).map(codeOf)]);
  }
  return frames;
}

// In the first round, before any round ends, frame n's key read follows picture n + 1 (the
// first picture is the title screen): keys typed while the game is held there reach it.
const pictureOf = (frame) => frame + 1;

test('keys typed at their frames give the pictures of tarvelix-headless (?arg=17)', async () => {
  const scriptFile = path.join(scripts, 'round.keys');
  const keys = readKeyScript(scriptFile);
  const compared = [1, 100, 280];
  const expected = nativePictures('17', fs.readFileSync(scriptFile, 'utf8').split('\n'), compared);
  const {page, errors} = await openPage(`${address}?arg=17`);
  const frames = [...new Set([...keys.keys(), ...compared])].sort((a, b) => a - b);
  await holdAt(page, frames.map(pictureOf));
  for (const frame of frames) {
    await waitHeld(page, pictureOf(frame));
    if (compared.includes(frame)) {
      assertSamePicture(await shownPicture(page), expected.pictures.get(frame), `frame ${frame}`);
    }
    for (const code of keys.get(frame) || []) await page.keyboard.press(code);
    await release(page);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Escape ends the game with the report on the page, and the page plays again', async () => {
  const {page, errors} = await openPage(address);
  await page.selectOption('#mode', '0');
  await page.selectOption('#worms', '2');
  await holdAt(page, [pictureOf(1), pictureOf(20)]);
  await page.click('#start');
  await waitHeld(page, pictureOf(1));
  // 640 x 400 is shown at 4:3, through a whole-number enlargement of the picture.
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const shown = canvas.getBoundingClientRect();
    return {width: shown.width, height: shown.height, sharpWidth: canvas.width, sharpHeight: canvas.height};
  });
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `shown at ${box.width} x ${box.height}`);
  assert.equal(box.sharpWidth % 640, 0, `enlarged to ${box.sharpWidth} columns`);
  assert.equal(box.sharpHeight % 400, 0, `enlarged to ${box.sharpHeight} rows`);
  assert.equal(box.sharpWidth / 640, box.sharpHeight / 400, 'the same enlargement both ways');
  // Alt+Enter takes the picture's room to full screen and back.
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('room'));
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await release(page);
  await waitHeld(page, pictureOf(20));
  await page.keyboard.press('Escape');
  await release(page);
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  const expected = nativePictures('02', ['20 esc'], [1]);
  const report = await page.textContent('#report');
  assert.equal(report + '\n', expected.report);
  assert.match(await page.textContent('#status'), /status 0/);

  await holdAt(page, [pictureOf(1)]);
  await page.click('#again');
  await waitHeld(page, pictureOf(1));
  assert.equal(await page.isHidden('#ending'), true);
  assertSamePicture(await shownPicture(page), expected.pictures.get(1), 'frame 1 of the new game');
  await release(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a Gamepad API controller steers its worm', async () => {
  // Two controllers whose state the test sets: the first presses the d-pad's left, the
  // second pushes its stick right, for one frame.
  const fakePads = () => {
    const pad = (index) => ({index, id: `test pad ${index}`, connected: true, mapping: 'standard',
                             axes: [0, 0, 0, 0],
                             buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))});
    window.testPads = [pad(0), pad(1)];
    navigator.getGamepads = () => window.testPads;
  };
  const {page, errors} = await openPage(`${address}?arg=03`, fakePads);
  const steer = 11;
  const compared = 60;
  const steered = nativePictures('03', [`${steer} q x`], [compared]).pictures.get(compared);
  const straight = nativePictures('03', [], [compared]).pictures.get(compared);
  assert.ok(!steered.data.equals(straight.data), 'the turns change the picture');
  // The page reads the controllers as each picture is shown, before frame hooks run: a
  // press set while the game is held at the picture before frame n's reaches frame n's key
  // read, and is let go at the next picture.
  const pressedAt = pictureOf(steer) - 1;
  await holdAt(page, [pressedAt, pictureOf(steer), pictureOf(compared)]);
  await waitHeld(page, pressedAt);
  await page.evaluate(() => {
    window.testPads[0].buttons[14] = {pressed: true, value: 1};
    window.testPads[1].axes[0] = 1;
  });
  await release(page);
  await waitHeld(page, pictureOf(steer));
  await page.evaluate(() => {
    window.testPads[0].buttons[14] = {pressed: false, value: 0};
    window.testPads[1].axes[0] = 0;
  });
  await release(page);
  await waitHeld(page, pictureOf(compared));
  assertSamePicture(await shownPicture(page), steered, `frame ${compared}`);
  await release(page);
  assert.deepEqual(errors, []);
  await page.close();
});
