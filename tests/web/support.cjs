// What the browser build's tests share: their command-line options, the files and tools
// they need (missing ones fail the test by name), and scratch folders.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The value after name on the command line; with all, every such value.
function option(name, {all = false} = {}) {
  const values = [];
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === name && i + 1 < args.length) values.push(args[++i]);
  }
  if (values.length === 0) throw new Error(`missing option ${name}`);
  return all ? values : values[0];
}

// The absolute path of file, which must exist.
function requireFile(file, what) {
  if (!fs.existsSync(file)) throw new Error(`${what} is missing: no ${file}`);
  return path.resolve(file);
}

// A new empty folder in the temporary directory; the caller removes it.
function scratchFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tarvelix-web-'));
}

// The browser: TARVELIX_CHROMIUM when set, else chromium on PATH.
function findChromium() {
  const chosen = process.env.TARVELIX_CHROMIUM;
  if (chosen) return requireFile(chosen, 'chromium (TARVELIX_CHROMIUM)');
  for (const name of ['chromium', 'chromium-browser']) {
    const found = childProcess.spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
    if (found.status === 0) return found.stdout.trim();
  }
  throw new Error('chromium is missing: not on PATH (install Debian\'s chromium or set TARVELIX_CHROMIUM)');
}

module.exports = {option, requireFile, scratchFolder, findChromium};
