// The same game everywhere: tarvelix-headless built for WebAssembly and run under Node gives
// the native runner's report, exit status, trace and pictures (PNG and raw) byte for byte,
// for every golden case and the runs of the table below, and the browser build's tools make
// the native data files.
// Usage: node node_runner_test.cjs --native-build DIR --web-build DIR --golden DIR
//          --scripts DIR...
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');

const {option, requireFile, scratchFolder} = require('./support.cjs');

const nativeBuild = path.resolve(option('--native-build'));
const webBuild = path.resolve(option('--web-build'));
const keysFolders = option('--scripts', {all: true}).map((folder) => path.resolve(folder));
const golden = path.resolve(option('--golden'));

const nativeRunner = requireFile(path.join(nativeBuild, 'bin', 'tarvelix-headless'),
                                 'the native tarvelix-headless (build the release preset)');
const webRunner = requireFile(path.join(webBuild, 'bin', 'tarvelix-headless.js'),
                              'the browser build\'s tarvelix-headless.js');
const nativeData = path.join(nativeBuild, 'data');
const webData = path.join(webBuild, 'data');

function scriptPath(name) {
  for (const folder of keysFolders) {
    const file = path.join(folder, name);
    if (fs.existsSync(file)) return file;
  }
  throw new Error(`no key script ${name} in ${keysFolders.join(', ')}`);
}

// Each run: the game's argument (null for none), a key script, how many frames, the frames
// shot and the pictures saved by their number.
const kRuns = [
  {name: 'readme_round', arg: '17', keys: 'round.keys', frames: 300, shots: [0, 1, 280]},
  {name: 'two_rounds', arg: '02', keys: 'two_rounds.keys', frames: 900, shots: [0, 150, 600, 900]},
  {name: 'escape', arg: '23', keys: 'escape.keys', shots: [3, 29]},
  {name: 'eight_worms', arg: '38', keys: 'eight_worms.keys', frames: 200, shots: [60, 200]},
  {name: 'usage', arg: '-h', shots: [], alone: true},
];

// The browser build plays on one machine only, so its usage ends where the native one goes
// on with the options across machines.
const kAcrossMachines = 'Across machines (see docs/playing.md):\n';
function usageAlone(stdout) {
  const at = stdout.indexOf(kAcrossMachines);
  assert.ok(at > 0, 'the native usage names the options across machines');
  return stdout.slice(0, at);
}

// The golden cases, as tests/golden/cases.txt lists them: NAME ARGUMENT FRAMES PICTURE...
function goldenRuns() {
  const runs = [];
  for (const line of fs.readFileSync(path.join(golden, 'cases.txt'), 'utf8').split('\n')) {
    const fields = line.trim().split(/\s+/);
    if (fields[0] === '' || fields[0].startsWith('#')) continue;
    const [name, arg, frames, ...pictures] = fields;
    const keys = path.join(golden, name, 'script.keys');
    runs.push({
      name: `golden_${name}`,
      arg: arg === '-' ? null : arg,
      keysFile: fs.existsSync(keys) ? keys : undefined,
      frames: frames === '-' ? undefined : Number(frames),
      shots: pictures.filter((p) => p.startsWith('f')).map((p) => Number(p.slice(1))),
      pictures: pictures.filter((p) => p.startsWith('p')).map((p) => Number(p.slice(1))),
    });
  }
  if (runs.length === 0) throw new Error(`no golden cases in ${golden}/cases.txt`);
  return runs;
}

function runnerArguments(run, outputs) {
  const args = run.arg === null ? [] : [run.arg];
  if (run.keys) args.push('--keys', scriptPath(run.keys));
  if (run.keysFile) args.push('--keys', run.keysFile);
  if (run.frames !== undefined) args.push('--frames', String(run.frames));
  args.push('--trace', path.join(outputs, 'trace.csv'));
  for (const frame of run.shots) {
    args.push('--shot', `${frame}:${path.join(outputs, `shot-${frame}.png`)}`);
    args.push('--shot', `${frame}:${path.join(outputs, `shot-${frame}.raw`)}`);
  }
  for (const picture of run.pictures || []) {
    args.push('--picture', `${picture}:${path.join(outputs, `picture-${picture}.png`)}`);
  }
  return args;
}

function play(command, prefix, run, data, outputs) {
  fs.mkdirSync(outputs);
  const result = childProcess.spawnSync(command, [...prefix, ...runnerArguments(run, outputs)],
                                        {cwd: data, encoding: 'latin1', timeout: 60000});
  if (result.error) throw result.error;
  return result;
}

for (const run of [...goldenRuns(), ...kRuns]) {
  test(`node runner matches the native runner: ${run.name}`, () => {
    const scratch = scratchFolder();
    try {
      const native = play(nativeRunner, [], run, nativeData, path.join(scratch, 'native'));
      const web = play(process.execPath, [webRunner], run, webData, path.join(scratch, 'web'));
      assert.equal(native.status, 0, `the native runner failed: ${native.stderr}`);
      assert.equal(web.status, native.status, `exit status; stderr: ${web.stderr}`);
      assert.equal(web.stdout, run.alone ? usageAlone(native.stdout) : native.stdout,
                   'report on standard output');
      assert.equal(web.stderr, native.stderr, 'standard error');
      const files = fs.readdirSync(path.join(scratch, 'native')).sort();
      assert.deepEqual(fs.readdirSync(path.join(scratch, 'web')).sort(), files);
      for (const file of files) {
        const expected = fs.readFileSync(path.join(scratch, 'native', file));
        const actual = fs.readFileSync(path.join(scratch, 'web', file));
        assert.ok(expected.equals(actual), `${file} differs (${actual.length} bytes, native ${expected.length})`);
        const mode = fs.statSync(path.join(scratch, 'web', file)).mode & 0o777;
        assert.equal(mode, fs.statSync(path.join(scratch, 'native', file)).mode & 0o777,
                     `${file}'s permissions`);
      }
      if (run.frames !== undefined) {
        const rows = fs.readFileSync(path.join(scratch, 'web', 'trace.csv'), 'latin1').split('\n');
        // A header, eight rows a frame for frames 1 to N + 1, and the final line break.
        assert.equal(rows.length, 1 + 8 * (run.frames + 1) + 1, 'trace rows');
      }
    } finally {
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  });
}

test('browser build tools make the native data files', () => {
  for (const file of ['fontcmca.dat', 'default.pal', 'creator.pal', 'creator']) {
    const expected = fs.readFileSync(path.join(nativeData, file));
    const actual = fs.readFileSync(path.join(webData, file));
    assert.ok(expected.equals(actual), `${file} differs`);
  }
});
