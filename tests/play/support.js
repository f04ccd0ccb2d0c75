// Starting bughouse-play for a test and talking to it: the program, the
// fake engine and Chromium come from the environment the test's CMake step
// sets (PLAY_BINARY, FAKE_ENGINE, QUARLO_BINARY); Chromium is Debian's, found
// on PATH, never downloaded.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const FIXTURES = path.join(__dirname, 'fixtures');

function need(name) {
  const v = process.env[name];
  if (!v) throw new Error(name + ' is not set: run the test through ctest');
  return v;
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (e) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH: run scripts/bootstrap');
}

function playwright() {
  try {
    return require('playwright-core');
  } catch (e) {
    throw new Error('playwright-core is not installed in tests/play: run scripts/bootstrap (npm ci there)');
  }
}

// A fake engine playing a script of fixtures/, with settings after it.
function fake(script, ...settings) {
  return ['--engine', need('FAKE_ENGINE') + ' ' + path.join(FIXTURES, script), ...settings];
}

// Starts the server; resolves with its address, token and process once it
// has printed them.
function startServer(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'play-test-'));
  const child = spawn(need('PLAY_BINARY'), [...args, '--dir', dir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stderr.on('data', d => { err += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address printed: ' + out + err)), 20000);
    child.on('exit', code => reject(new Error('bughouse-play ended (' + code + '): ' + out + err)));
    child.stdout.on('data', d => {
      out += d;
      const m = out.match(/at (http:\/\/[^ ]+\/)\?token=([0-9a-f]{32})\n/);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        base: m[1], token: m[2], url: m[1] + '?token=' + m[2], child: child, dir: dir,
        stderr: () => err,
        stop: () => new Promise(res => {
          if (child.exitCode !== null) { fs.rmSync(dir, { recursive: true, force: true }); res(child.exitCode); return; }
          child.removeAllListeners('exit');
          child.on('exit', code => { fs.rmSync(dir, { recursive: true, force: true }); res(code); });
          child.kill('SIGTERM');
        }),
      });
    });
  });
}

async function state(server) {
  const r = await fetch(server.base + 'api/state');
  return r.json();
}

// Polls the state until pred holds (a time-out only catches a hang).
async function waitState(server, pred, what, ms = 30000) {
  const end = Date.now() + ms;
  let s;
  while (Date.now() < end) {
    s = await state(server);
    if (pred(s)) return s;
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what + '; last state: ' + JSON.stringify(s));
}

async function post(server, action, body, raw) {
  const r = await fetch(server.base + 'api/' + action, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: raw !== undefined ? raw : JSON.stringify(body),
  });
  return { status: r.status, body: await r.json() };
}

module.exports = { chromiumPath, playwright, fake, startServer, state, waitState, post, need };
