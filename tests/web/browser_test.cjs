// The page in a real browser (Debian's chromium, headless, driven by playwright-core over the
// DevTools protocol): golden cases' keys typed at their frames give the pictures
// tarvelix-headless shows of those frames (the game alone, --classic); Escape ends the game
// with the report on the page, and the page plays again; the link carries every choice to
// the program and its mistakes are explained; on a phone touch buttons steer; sound starts
// only after a gesture; the held picture is laid out anew when the page is resized; with the front end, a Gamepad API
// controller steers, P pauses, the recording the page offers replays in tarvelix-headless
// to the page's last picture, the sounds reach Web Audio, the countdown, the round's end and
// the scoreboard lie over the pictures they belong to (and nothing with Classic), and the keys
// are labelled by the keyboard layout. The page's frame hooks hold the game at the frames the
// test types at or looks at.
// Usage: node browser_test.cjs --site DIR --native-build DIR --golden DIR --packages DIR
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
const golden = path.resolve(option('--golden'));
const packages = path.resolve(option('--packages'));
const playwright = require(requireFile(path.join(packages, 'node_modules', 'playwright-core'),
                                       'playwright-core (build the target web_test_packages)'));
const {PNG} = require(requireFile(path.join(packages, 'node_modules', 'pngjs'),
                                  'pngjs (build the target web_test_packages)'));

// The flags this browser needs without a GPU, a network or a desktop session.
// Sound waits for a gesture, as in a desktop browser.
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update',
                        '--disable-sync', '--autoplay-policy=user-gesture-required'];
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

// What the native runner makes of a game: the RGBA pictures of the frames asked for (and
// of the pictures asked for by their number), its report, and the frames in which rounds
// ended.
function nativeRun(arg, keyLines, frames, pictures = []) {
  const scratch = scratchFolder();
  try {
    const keys = path.join(scratch, 'run.keys');
    fs.writeFileSync(keys, keyLines.join('\n') + '\n');
    const trace = path.join(scratch, 'trace.csv');
    const args = [...(arg === null ? [] : [arg]), '--keys', keys, '--trace', trace];
    for (const frame of frames) args.push('--shot', `${frame}:${path.join(scratch, `f${frame}.png`)}`);
    for (const k of pictures) args.push('--picture', `${k}:${path.join(scratch, `p${k}.png`)}`);
    const run = childProcess.spawnSync(nativeRunner, args,
                                       {cwd: path.join(nativeBuild, 'data'), encoding: 'latin1'});
    assert.equal(run.status, 0, `tarvelix-headless ${args.join(' ')}: ${run.stderr}`);
    const read = (name) => PNG.sync.read(fs.readFileSync(path.join(scratch, name)));
    return {
      shots: new Map(frames.map((frame) => [frame, read(`f${frame}.png`)])),
      pictures: new Map(pictures.map((k) => [k, read(`p${k}.png`)])),
      report: run.stdout,
      trace: fs.readFileSync(trace, 'latin1'),
      roundEnds: roundEnds(fs.readFileSync(trace, 'latin1')),
    };
  } finally {
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

// The frames after whose moves fewer than two worms in play were alive: a round ended there.
function roundEnds(trace) {
  const alive = new Map();
  for (const row of trace.split('\n').slice(1)) {
    const fields = row.split(',');
    if (fields.length < 12 || fields[10] !== '1') continue;
    const frame = Number(fields[0]);
    alive.set(frame, (alive.get(frame) || 0) + Number(fields[9]));
  }
  return [...alive].filter(([, count]) => count < 2).map(([frame]) => frame);
}

// A page whose frame hook holds the game at every picture the test waits for; a phone's
// context when asked.
async function openPage(url, initScript, context = {viewport: {width: 1024, height: 800}}) {
  const page = await browser.newPage(context);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url);
  await page.evaluate(() => {
    window.testHold = {wanted: new Set(), held: null, release: null, lastPicture: 0, shownAt: {},
                       releasedAt: 0, overlayShownAt: []};
    window.tarvelixPage.frameHooks.push((frame) => {
      window.testHold.lastPicture = frame.pictures;
      window.testHold.shownAt[frame.pictures] = frame.shownAt;
      if (!window.tarvelixPage.module.overlayCanvas.hidden) window.testHold.overlayShownAt.push(frame.pictures);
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
  try {
    await page.waitForFunction((p) => window.testHold.held === p, picture, {timeout: 30000});
  } catch (error) {
    const state = await page.evaluate(() => JSON.stringify(window.testHold.held));
    throw new Error(`the game never reached picture ${picture} (held at ${state}): ${error.message}`);
  }
}

async function release(page) {
  await page.evaluate(() => {
    const resume = window.testHold.release;
    window.testHold.held = null;
    window.testHold.release = null;
    window.testHold.releasedAt = performance.now();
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

// A key script's lines as {frame: [key, ...]}, each key as playwright's keyboard presses it.
const kKeys = {'#132': 'Quote', "'": 'Backslash', esc: 'Escape'};
function keyOf(token) {
  if (kKeys[token]) return kKeys[token];
  if (/^[a-z]$/.test(token)) return `Key${token.toUpperCase()}`;
  if (/^[A-Z]$/.test(token)) return `Shift+Key${token}`;
  if (/^[0-9]$/.test(token)) return `Digit${token}`;
  throw new Error(`no key for ${token}`);
}
function readKeyScript(file) {
  const frames = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const tokens = line.trim().split(/\s+/);
    if (tokens[0] === '' || tokens[0].startsWith('#')) continue;
    const frame = Number(tokens[0]);
    frames.set(frame, [...(frames.get(frame) || []), ...tokens.slice(1).map(keyOf)]);
  }
  return frames;
}

// The page counts pictures from 1, the title screen; frame n's key read follows its own
// picture, which the two pictures of each round's end (the score screen, the empty board)
// push on. Keys typed while the game is held at frame n's picture reach frame n's read.
function pictureOfFrame(frame, roundEnds = []) {
  return frame + 1 + 2 * roundEnds.filter((end) => end < frame).length;
}
const pictureOf = (frame) => pictureOfFrame(frame);

// A golden case played in the page: its keys typed at their frames, its pictures compared
// with the native runner's, and its ending Escape's report.
async function playGoldenCase(name) {
  const line = fs.readFileSync(path.join(golden, 'cases.txt'), 'utf8').split('\n')
      .find((l) => l.split(/\s+/)[0] === name);
  const [, arg, frames, ...wanted] = line.trim().split(/\s+/);
  assert.equal(frames, '-', `${name} ends with its own Escape`);
  const scriptFile = path.join(golden, name, 'script.keys');
  const keys = readKeyScript(scriptFile);
  const shots = wanted.filter((p) => p.startsWith('f')).map((p) => Number(p.slice(1))).filter((f) => f > 0);
  const numbered = wanted.filter((p) => p.startsWith('p')).map((p) => Number(p.slice(1)));
  const native = nativeRun(arg === '-' ? null : arg, fs.readFileSync(scriptFile, 'utf8').split('\n'), shots, numbered);
  // What the page does at each held picture (the golden suite counts pictures from 0).
  const steps = new Map();
  const step = (picture) => steps.get(picture) || steps.set(picture, {keys: [], expected: []}).get(picture);
  for (const [frame, codes] of keys) step(pictureOfFrame(frame, native.roundEnds)).keys.push(...codes);
  for (const frame of shots) {
    step(pictureOfFrame(frame, native.roundEnds)).expected.push([`frame ${frame}`, native.shots.get(frame)]);
  }
  for (const k of numbered) step(k + 1).expected.push([`picture ${k}`, native.pictures.get(k)]);

  // Started once the hooks are in place, so that even the title screen's keys are typed.
  const {page, errors} = await openPage(address);
  const held = [...steps.keys()].sort((a, b) => a - b);
  await holdAt(page, held);
  await page.evaluate((a) => window.tarvelixPage.play(a, true), arg === '-' ? null : arg);
  for (const picture of held) {
    await waitHeld(page, picture);
    const shown = await shownPicture(page);
    for (const [what, expected] of steps.get(picture).expected) assertSamePicture(shown, expected, what);
    for (const key of steps.get(picture).keys) await page.keyboard.press(key);
    await release(page);
  }
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  assert.equal(await page.textContent('#report') + '\n', native.report);
  assert.deepEqual(errors, []);
  await page.close();
}

test('a golden case typed at its frames: 640 x 400, rounds ending, Shift, Escape', async () => {
  await playGoldenCase('mode0-two-worms');
});

test('a golden case typed at its frames: 1024 x 768, eight worms', async () => {
  await playGoldenCase('mode3-eight-worms');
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
  const expected = nativeRun('02', ['20 esc'], [1]);
  // The game's own report, then the front end's final standings, one line a worm.
  const report = await page.textContent('#report');
  assert.equal((report + '\n').slice(0, expected.report.length), expected.report);
  assert.deepEqual((report + '\n').slice(expected.report.length).split('\n').filter((line) => line),
                   ['1. worm 1 (Q W): 0 points', '2. worm 2 (Z X): 0 points']);
  assert.match(await page.textContent('#status'), /status 0/);

  await holdAt(page, [pictureOf(1)]);
  await page.click('#again');
  await waitHeld(page, pictureOf(1));
  assert.equal(await page.isHidden('#ending'), true);
  assertSamePicture(await shownPicture(page), expected.shots.get(1), 'frame 1 of the new game');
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
  const steered = nativeRun('03', [`${steer} q x`], [compared]).shots.get(compared);
  const straight = nativeRun('03', [], [compared]).shots.get(compared);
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

test('the front end in the page: held keys, Shift, P and Pause, and a recording that replays', async () => {
  const {page, errors} = await openPage(`${address}?arg=13`);
  await holdAt(page, [pictureOf(5), pictureOf(40), pictureOf(80), pictureOf(120)]);
  await waitHeld(page, pictureOf(5));
  // Worm 1's left key held across frames turns it on the front end's own repeats; with
  // Shift, worm 2's key still steers.
  await page.keyboard.down('KeyQ');
  await page.keyboard.press('Shift+KeyX');
  await release(page);
  await waitHeld(page, pictureOf(40));
  await page.keyboard.up('KeyQ');
  await release(page);

  await waitHeld(page, pictureOf(80));
  await page.keyboard.press('KeyP');
  await release(page);
  await page.waitForFunction(() => /paused/.test(document.getElementById('status').textContent));
  const pausedAt = await page.evaluate(() => window.testHold.lastPicture);
  await page.waitForTimeout(700);
  assert.equal(await page.evaluate(() => window.testHold.lastPicture), pausedAt, 'no pictures while paused');
  // The Pause key resumes as P does.
  await page.keyboard.press('Pause');

  await waitHeld(page, pictureOf(120));
  await page.keyboard.press('Escape');
  await release(page);
  await page.waitForSelector('#download:not([hidden])', {timeout: 10000});
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const recording = fs.readFileSync(await download.path(), 'latin1');
  const lines = recording.split('\n').filter((line) => /^\d+ /.test(line));
  const last = Number(lines[lines.length - 1].split(' ')[0]);
  assert.match(lines[lines.length - 1], / esc$/, 'the recording ends with the Escape');
  const turns = lines.filter((line) => / q( |$)/.test(line)).length;
  assert.ok(turns >= 5, `the held q repeats: ${turns} frames hold it in\n${recording}`);
  assert.ok(lines.some((line) => / x( |$)/.test(line)), `Shift+x steers as x\n${recording}`);
  const replayed = nativeRun('13', recording.split('\n'), [last]);
  assertSamePicture(await shownPicture(page), replayed.shots.get(last), `the last frame, ${last}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the front end\'s sounds go to Web Audio once a key has woken it', async () => {
  const {page, errors} = await openPage(`${address}?arg=02`);
  // A key no worm steers with: the player's gesture that lets the page's audio start.
  await page.keyboard.press('KeyB');
  // Two worms going straight ahead crash into the border in the first round's few hundred
  // frames; the crash, the points and the round's end each sound.
  await page.waitForFunction(() => window.tarvelixPage.module.soundsPlayed > 0, null, {timeout: 20000});
  assert.deepEqual(errors, []);
  await page.close();
});

// The overlay's canvas as the page shows it: whether it is shown, its box and the picture's
// in the room (device pixels), its size, and its pixels (RGBA) while shown.
async function overlayLook(page) {
  const look = await page.evaluate(() => {
    const overlay = window.tarvelixPage.module.overlayCanvas;
    const ratio = window.devicePixelRatio || 1;
    const room = document.getElementById('room').getBoundingClientRect();
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return {x: Math.round((r.left - room.left) * ratio), y: Math.round((r.top - room.top) * ratio),
              width: Math.round(r.width * ratio), height: Math.round(r.height * ratio)};
    };
    return {shown: !overlay.hidden, width: overlay.width, height: overlay.height,
            room: {x: 0, y: 0, width: Math.round(room.width * ratio), height: Math.round(room.height * ratio)},
            box: overlay.hidden ? null : box(overlay), picture: box(document.getElementById('picture')),
            png: overlay.hidden ? null : overlay.toDataURL('image/png'),
            picturesShown: window.testHold.lastPicture};
  });
  if (look.png) look.pixels = PNG.sync.read(Buffer.from(look.png.slice(look.png.indexOf(',') + 1), 'base64'));
  return look;
}

// Whether the layer has an opaque pixel of colour [r, g, b] within radius of (x, y).
function opaqueColourNear(layer, x, y, radius, colour) {
  for (let v = Math.max(0, y - radius); v <= Math.min(layer.height - 1, y + radius); ++v) {
    for (let u = Math.max(0, x - radius); u <= Math.min(layer.width - 1, x + radius); ++u) {
      const i = 4 * (v * layer.width + u);
      if (layer.data[i + 3] === 255 && layer.data[i] === colour[0] && layer.data[i + 1] === colour[1] &&
          layer.data[i + 2] === colour[2]) {
        return true;
      }
    }
  }
  return false;
}

// Where the picture's pixel (x, y) of a width x height picture is on the layer.
function onLayer(look, x, y, width, height) {
  return [Math.round(look.picture.x + (x + 0.5) * look.picture.width / width),
          Math.round(look.picture.y + (y + 0.5) * look.picture.height / height)];
}

// The worms in play at a frame of a trace: their number and integer head position.
function headsAt(trace, frame) {
  return trace.split('\n').slice(1).map((row) => row.split(',')).filter((f) => f.length >= 12 &&
      Number(f[0]) === frame && f[10] === '1').map((f) => ({worm: Number(f[1]), x: Number(f[4]),
                                                            y: Number(f[5]), alive: f[9] === '1'}));
}

// A worm's colour in a picture: that of the trail next to its head (the head itself is
// where the worm moves next, not drawn yet).
function wormColour(png, head) {
  for (let v = head.y - 2; v <= head.y + 2; ++v) {
    for (let u = head.x - 2; u <= head.x + 2; ++u) {
      const i = 4 * (v * png.width + u);
      if (png.data[i] + png.data[i + 1] + png.data[i + 2] > 0) return Array.from(png.data.subarray(i, i + 3));
    }
  }
  throw new Error(`no trail next to worm ${head.worm + 1}'s head at (${head.x}, ${head.y})`);
}

async function waitForPage(page, condition, argument, what) {
  try {
    await page.waitForFunction(condition, argument, {timeout: 20000});
  } catch (error) {
    throw new Error(`${what}: ${error.message}`);
  }
}

// How long after the test let the game go on from picture p its next picture came.
async function nextPictureAfterRelease(page, p) {
  await waitForPage(page, (n) => window.testHold.shownAt[n + 1] !== undefined, p, `picture ${p + 1} never came`);
  return page.evaluate((n) => window.testHold.shownAt[n + 1] - window.testHold.releasedAt, p);
}

// Two worms going straight ahead from the start places: their first round's pictures, the
// round's end and its score screen, as tarvelix-headless shows them.
function twoWormsRound() {
  const first = nativeRun('02', ['600 esc'], [1]);
  const end = first.roundEnds[0];
  assert.ok(end > 1 && end < 600, `the first round of 02 ends within 600 frames: ${first.roundEnds}`);
  // The page's pictures: frame n's is n + 1, the score screen follows the round's last.
  const scoreScreen = pictureOfFrame(end) + 1;
  const native = nativeRun('02', ['600 esc'], [1, end], [scoreScreen - 1]);
  return {end, scoreScreen, native, heads: headsAt(first.trace, 1),
          crashed: headsAt(first.trace, end).filter((worm) => !worm.alive)};
}

test('with the front end, the countdown holds the round\'s first picture under each worm\'s mark, ' +
     'the round\'s end marks the crash and the scoreboard lies over the score screen', async () => {
  const round = twoWormsRound();
  const frame1 = round.native.shots.get(1);
  const {page, errors} = await openPage(`${address}?arg=02`);
  await holdAt(page, [pictureOf(1), pictureOf(round.end), round.scoreScreen]);
  await waitHeld(page, pictureOf(1));
  assert.equal((await overlayLook(page)).shown, false, 'no overlay before the round begins');
  await release(page);

  // The countdown: frame 1's picture stays on show under the layer, which covers the room
  // at its size in device pixels and rings each worm's head in the worm's colour.
  await waitForPage(page, () => !window.tarvelixPage.module.overlayCanvas.hidden, null, 'no countdown shown');
  const countdown = await overlayLook(page);
  assert.equal(countdown.picturesShown, pictureOf(1), 'the countdown holds the round\'s first picture');
  assertSamePicture(await shownPicture(page), frame1, 'the picture under the countdown');
  assert.deepEqual(countdown.box, countdown.room, 'the layer covers the room');
  assert.deepEqual([countdown.width, countdown.height], [countdown.room.width, countdown.room.height],
                   'one layer pixel per device pixel');
  assert.equal(round.heads.length, 2);
  for (const head of round.heads) {
    const [x, y] = onLayer(countdown, head.x, head.y, 640, 400);
    assert.ok(opaqueColourNear(countdown.pixels, x, y, 40, wormColour(frame1, head)),
              `worm ${head.worm + 1}'s mark at (${x}, ${y}) of the layer`);
  }
  const countdownMs = await nextPictureAfterRelease(page, pictureOf(1));
  assert.ok(countdownMs >= 1200, `the countdown held the picture ${countdownMs} ms`);
  await waitForPage(page, () => window.tarvelixPage.module.overlayCanvas.hidden, null,
                    'the countdown stays after the round began');

  // The round's end: its last picture held with the crash ringed in white.
  await waitHeld(page, pictureOf(round.end));
  assertSamePicture(await shownPicture(page), round.native.shots.get(round.end), `frame ${round.end}`);
  await release(page);
  await waitForPage(page, () => !window.tarvelixPage.module.overlayCanvas.hidden, null, 'no round end shown');
  const roundEnd = await overlayLook(page);
  assert.equal(roundEnd.picturesShown, pictureOf(round.end), 'the round\'s end holds its last picture');
  assert.ok(round.crashed.length > 0, 'a worm crashed at the round\'s end');
  for (const worm of round.crashed) {
    const [x, y] = onLayer(roundEnd, worm.x, worm.y, 640, 400);
    assert.ok(opaqueColourNear(roundEnd.pixels, x, y, 60, [255, 255, 255]),
              `worm ${worm.worm + 1}'s crash ringed at (${x}, ${y}) of the layer`);
  }

  // The scoreboard over the game's score screen, each worm in its colour, held there after
  // it.
  await waitHeld(page, round.scoreScreen);
  assertSamePicture(await shownPicture(page), round.native.pictures.get(round.scoreScreen - 1), 'the score screen');
  const board = await overlayLook(page);
  assert.equal(board.shown, true, 'the scoreboard is shown over the score screen');
  for (const head of round.heads) {
    assert.ok(opaqueColourNear(board.pixels, 0, 0, Math.max(board.width, board.height), wormColour(frame1, head)),
              `worm ${head.worm + 1}'s colour on the scoreboard`);
  }
  assert.ok(!board.pixels.data.equals(countdown.pixels.data), 'the scoreboard is not the countdown');
  await release(page);
  const boardMs = await nextPictureAfterRelease(page, round.scoreScreen);
  assert.ok(boardMs >= 1500, `the score screen stayed ${boardMs} ms`);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  assert.deepEqual(errors, []);
  await page.close();
});

test('with Classic the page shows no overlay and holds no picture', async () => {
  const round = twoWormsRound();
  const {page, errors} = await openPage(`${address}?arg=02&classic`);
  const held = [pictureOf(1), pictureOf(round.end), round.scoreScreen];
  const last = pictureOfFrame(round.end + 5, [round.end]);
  await holdAt(page, [...held, last]);
  await waitHeld(page, pictureOf(1));
  await release(page);
  const nextMs = await nextPictureAfterRelease(page, pictureOf(1));
  assert.ok(nextMs < 1000, `frame 2's picture came ${nextMs} ms after frame 1's`);
  for (const picture of held.slice(1)) {
    await waitHeld(page, picture);
    assert.equal((await overlayLook(page)).shown, false, `no overlay at picture ${picture}`);
    await release(page);
  }
  await waitHeld(page, last);
  await page.keyboard.press('Escape');
  await release(page);
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  assert.deepEqual(await page.evaluate(() => window.testHold.overlayShownAt), [], 'pictures shown with an overlay');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the keys are labelled as the player\'s keyboard layout prints them', async () => {
  // A French layout, as the Keyboard API tells it: the Q position prints A, W Z, Z W.
  const french = () => {
    const labels = new Map([['KeyQ', 'a'], ['KeyW', 'z'], ['KeyZ', 'w'], ['KeyX', 'x']]);
    Object.defineProperty(navigator, 'keyboard', {value: {getLayoutMap: () => Promise.resolve(labels)}});
  };
  const {page, errors} = await openPage(`${address}?arg=02`, french);
  await holdAt(page, [pictureOf(5)]);
  await waitHeld(page, pictureOf(5));
  await page.keyboard.press('Escape');
  await release(page);
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  const lines = (await page.textContent('#report')).split('\n');
  assert.deepEqual(lines.slice(-2), ['1. worm 1 (A Z): 0 points', '2. worm 2 (W X): 0 points']);
  // The page's key table is labelled the same way.
  assert.deepEqual(await page.$$eval('#key-table tbody tr', (rows) => rows.slice(0, 2).map(
      (row) => [row.cells[1].textContent, row.cells[2].textContent])), [['A', 'Z'], ['W', 'X']]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the link carries every choice to the program, the bar shows and copies it, and the lobby follows a game', async () => {
  const context = await browser.newContext({viewport: {width: 1024, height: 800}});
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const query = '?mode=1&worms=4&bots=3,4&first-to=5&names=Ann,Bo';
  await page.goto(`${address}${query}`);
  await page.waitForFunction(() => window.tarvelixPage.module && window.tarvelixPage.module.arguments);
  assert.deepEqual(await page.evaluate(() => window.tarvelixPage.module.arguments),
                   ['14', '--record', '/recording.keys', '--first-to', '5', '--names', 'Ann,Bo',
                    '--bots', '3,4']);
  assert.deepEqual(await page.evaluate(() => ['mode', 'worms', 'bots', 'first-to', 'names'].map(
      (id) => document.getElementById(id).value)), ['1', '4', '3,4', '5', 'Ann,Bo']);
  assert.equal(await page.inputValue('#link'), `${address}${query}`);
  // A choice changed in the bar changes the link; Copy link puts it on the clipboard.
  await page.selectOption('#worms', '6');
  await page.check('#classic');
  await page.fill('#bots', '');
  await page.fill('#first-to', '');
  await page.fill('#names', '');
  await page.click('#copy-link');
  await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${address}?mode=1&worms=6&classic`);

  // A game of the bar's choices ends; the lobby is the program without an argument.
  await page.uncheck('#classic');
  await page.click('#start');
  await page.waitForFunction(() => window.tarvelixPage.module.arguments &&
                             window.tarvelixPage.module.arguments[0] === '16' &&
                             window.tarvelixPage.module.requestEnd);
  await page.evaluate(() => window.tarvelixPage.module.typeKey('Escape'));
  await page.waitForSelector('#ending:not([hidden])', {timeout: 10000});
  await page.click('#to-lobby');
  await page.waitForFunction(() => window.tarvelixPage.module.arguments);
  assert.deepEqual(await page.evaluate(() => window.tarvelixPage.module.arguments), ['--record', '/recording.keys']);
  assert.equal(await page.isHidden('#ending'), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a link with mistakes is explained on the page and starts nothing; an argument the game reads otherwise is warned of', async () => {
  const {page, errors} = await openPage(`${address}?mode=7&worms=9&first-to=0&bots=2,2&colour=red`);
  await page.waitForSelector('#problem:not([hidden])');
  const problems = await page.$$eval('#problem li', (items) => items.map((item) => item.textContent));
  assert.equal(problems.length, 5, problems.join('\n'));
  for (const [wrong, said] of [['colour', /"colour" is not a choice/], ['mode', /mode=7 is not a display mode/],
                               ['worms', /worms=9 is not a number of worms from 2 to 8/],
                               ['first-to', /first-to=0 is not a number of points/],
                               ['bots', /bots=2,2 is not a list of different worm numbers/]]) {
    assert.ok(problems.some((text) => said.test(text)), `${wrong} not explained: ${problems.join(' | ')}`);
  }
  assert.equal(await page.evaluate(() => window.tarvelixPage.module), null, 'a game started');
  assert.match(await page.textContent('#status'), /nothing started/);
  await page.close();

  // tarvelix 8 plays two worms: the program says so, and the page shows it.
  const warned = await openPage(`${address}?arg=8`);
  await warned.page.waitForSelector('#notes:not([hidden])', {timeout: 20000});
  assert.match(await warned.page.textContent('#notes'), /'8' plays 640 x 400 with 2 worms.*ask for '08'/);
  assert.deepEqual([...errors, ...warned.errors], []);
  await warned.page.close();
});

test('on a phone the touch buttons steer the first worms, and more need a keyboard', async () => {
  const phone = {viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true};
  const {page, errors} = await openPage(`${address}?mode=0&worms=2`, null, phone);
  await page.waitForSelector('#touch:not([hidden])');
  assert.equal(await page.locator('#touch-pads .pad').count(), 2);
  assert.equal(await page.isHidden('#touch-note'), true);
  const steer = 11;
  const compared = 60;
  const steered = nativeRun('02', [`${steer} q`], [compared]).shots.get(compared);
  assert.ok(!steered.data.equals(nativeRun('02', [], [compared]).shots.get(compared).data),
            'the turn changes the picture');
  await holdAt(page, [pictureOf(steer), pictureOf(compared)]);
  await waitHeld(page, pictureOf(steer));
  await page.tap('.touch-left[data-worm="1"]');
  await release(page);
  await waitHeld(page, pictureOf(compared));
  assertSamePicture(await shownPicture(page), steered, `frame ${compared}`);
  await release(page);
  await page.close();

  const many = await openPage(`${address}?mode=0&worms=6`, null, phone);
  await many.page.waitForSelector('#touch:not([hidden])');
  assert.equal(await many.page.locator('#touch-pads .pad').count(), 4);
  assert.match(await many.page.textContent('#touch-note:not([hidden])'), /more worms need a keyboard/);
  assert.deepEqual([...errors, ...many.errors], []);
  await many.page.close();
});

test('sound starts only after the first gesture, and nothing played before it is queued', async () => {
  // Headless chromium lets a page's audio run at once; a desktop browser's starts it
  // suspended until a gesture, as here.
  const suspendedAtFirst = () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    };
  };
  const {page, errors} = await openPage(`${address}?arg=02`, suspendedAtFirst);
  // The countdown's four sounds come and go before any key: dropped, not started.
  await waitForPage(page, () => !window.tarvelixPage.module.overlayCanvas.hidden, null, 'no countdown shown');
  await waitForPage(page, () => window.tarvelixPage.module.overlayCanvas.hidden, null, 'the countdown stays');
  const before = await page.evaluate(() => [window.tarvelixPage.module.soundsPlayed,
                                            window.tarvelixPage.module.soundsDropped]);
  assert.equal(before[0], 0, 'sounds started before a gesture');
  assert.ok(before[1] >= 4, `the countdown's sounds dropped: ${before[1]}`);
  await page.keyboard.press('KeyB');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.tarvelixPage.module.soundsPlayed), 0,
               'sounds from before the gesture played at it');
  // The round's first crash is heard.
  await page.waitForFunction(() => window.tarvelixPage.module.soundsPlayed > 0, null, {timeout: 20000});
  assert.deepEqual(errors, []);
  await page.close();
});

test('a held picture is laid out anew at once when the page is resized', async () => {
  const {page, errors} = await openPage(`${address}?arg=02`);
  await holdAt(page, [pictureOf(5)]);
  await waitHeld(page, pictureOf(5));
  const box = () => page.evaluate(() => {
    const room = document.getElementById('room').getBoundingClientRect();
    const shown = document.getElementById('picture').getBoundingClientRect();
    return {room: {width: room.width, height: room.height},
            shown: {x: shown.left - room.left, y: shown.top - room.top, width: shown.width, height: shown.height}};
  });
  await page.setViewportSize({width: 700, height: 900});
  await waitForPage(page, () => {
    const room = document.getElementById('room').getBoundingClientRect();
    return Math.abs(document.getElementById('picture').getBoundingClientRect().width - room.width) <= 1;
  }, null, 'the held picture was not laid out anew');
  const after = await box();
  // The largest 4:3 box in the new room, centred, while the game is still held.
  assert.equal(await page.evaluate(() => window.testHold.held), pictureOf(5));
  assert.ok(Math.abs(after.shown.width - after.room.width) <= 1, JSON.stringify(after));
  assert.ok(Math.abs(after.shown.width * 3 - after.shown.height * 4) <= 4, JSON.stringify(after));
  assert.ok(Math.abs(after.shown.y * 2 + after.shown.height - after.room.height) <= 2, JSON.stringify(after));
  await release(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test('sharp pixels show the picture at a whole multiple of the screen\'s own pixels, unscaled', async () => {
  const {page, errors} = await openPage(`${address}?arg=12&sharp`, null,
                                        {viewport: {width: 1024, height: 800}, deviceScaleFactor: 2});
  await holdAt(page, [pictureOf(10)]);
  await waitHeld(page, pictureOf(10));
  const look = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const box = canvas.getBoundingClientRect();
    const room = document.getElementById('room').getBoundingClientRect();
    return {ratio: window.devicePixelRatio, width: canvas.width, height: canvas.height,
            boxWidth: box.width, boxHeight: box.height, x: box.left - room.left, roomWidth: room.width};
  });
  assert.equal(look.ratio, 2);
  assert.equal(look.width % 640, 0, `enlarged to ${look.width} columns`);
  assert.equal(look.width / 640, look.height / 480, 'the same whole multiple both ways');
  assert.ok(look.width / 640 >= 2, `a multiple of at least 2 on a screen of ratio 2: ${look.width}`);
  assert.deepEqual([look.boxWidth * look.ratio, look.boxHeight * look.ratio], [look.width, look.height],
                   'one canvas pixel per screen pixel');
  assert.ok(Math.abs(look.x * 2 + look.boxWidth - look.roomWidth) <= 1, `centred: ${JSON.stringify(look)}`);
  await release(page);
  assert.deepEqual(errors, []);
  await page.close();
});
