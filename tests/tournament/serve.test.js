// A match served live (bughouse-match --serve): over plain HTTP the games
// in progress appear and move and the results and the score come; every
// action is refused; a watcher that never reads holds up nothing. In
// headless Chromium the page draws the live boards with the engines'
// scores, and nothing on it moves a piece.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { chromiumPath, playwright, need } = require('../play/support');

const FIXTURES = path.join(__dirname, 'fixtures');
const SHOTS = process.env.PLAY_SHOTS || '';

// Starts a match in a fresh directory; resolves once it prints the address.
function startMatch(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  const child = spawn(need('MATCH_BINARY'), [...args, '--dir', path.join(dir, 'engines'), '--pgn',
    path.join(dir, 'match.pgn')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stderr.on('data', d => { err += d; });
  const exited = new Promise(resolve => child.on('exit', code => resolve(code)));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address printed: ' + out + err)), 20000);
    exited.then(code => reject(new Error('bughouse-match ended (' + code + '): ' + out + err)));
    child.stdout.on('data', d => {
      out += d;
      const m = out.match(/Watch the games at (http:\/\/127\.0\.0\.1:\d+\/)\n/);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        base: m[1], dir: dir, output: () => out + err, exited: exited,
        stop: async () => {
          if (child.exitCode === null) child.kill('SIGTERM');
          const code = await exited;
          fs.rmSync(dir, { recursive: true, force: true });
          return code;
        },
      });
    });
  });
}

async function state(match) {
  return (await fetch(match.base + 'api/state')).json();
}

// Polls the state until pred holds (a time-out only catches a hang).
async function until(match, pred, what, ms = 60000) {
  const end = Date.now() + ms;
  let s;
  while (Date.now() < end) {
    s = await state(match);
    if (pred(s)) return s;
    await new Promise(r => setTimeout(r, 30));
  }
  throw new Error('timed out waiting for ' + what + '; last state: ' + JSON.stringify(s).slice(0, 2000));
}

function fake(script) {
  return ['--engine', need('FAKE_ENGINE') + ' ' + path.join(FIXTURES, script)];
}

// A WebSocket that is opened and then never read from.
function deafWatcher(base) {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const sock = net.connect(Number(port), hostname, () => {
      sock.write('GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
        'Sec-WebSocket-Key: ' + crypto.randomBytes(16).toString('base64') + '\r\nSec-WebSocket-Version: 13\r\n\r\n');
    });
    sock.once('data', d => {
      if (!/^HTTP\/1\.1 101 /.test(String(d))) reject(new Error('no upgrade: ' + String(d).slice(0, 200)));
      sock.pause();
      resolve(sock);
    });
    sock.on('error', () => {});
  });
}

test('a match served over HTTP', { timeout: 240000 }, async () => {
  const match = await startMatch(['--serve', '0', '--games', '4', '--concurrency', '2', '--tc', '1', '--max-moves', '30',
    '--seed', '5', ...fake('random-slow.script'), ...fake('random-slow.script'), ...fake('random-slow.script'),
    ...fake('random-slow.script')]);
  try {
    const deaf = await deafWatcher(match.base);
    // Both slots play at once, and their games move.
    let s = await until(match, x => x.games.length === 2 && x.games.every(g => g && g.started && g.moves.length > 2),
      'two games in progress');
    assert.strictEqual(s.type, 'match');
    assert.match(s.score[0], /^Score after 0 of 4 games: engines 1\+2 0\.0 - 0\.0 engines 3\+4/);
    const g = s.games[0];
    assert.strictEqual(g.slot, 1);
    assert.match(g.round, /^\d\.[12]$/);
    assert.deepStrictEqual(g.names, ['Fake', 'Fake', 'Fake', 'Fake']);
    assert.strictEqual(g.boards.length, 2);
    assert.strictEqual(g.boards[0].squares.length, 64);
    assert.strictEqual(g.moves[0].length, 6, 'a move without its score\'s place');
    assert.ok(g.running.filter(r => r).length === 2, 'one clock runs on each board');
    // A move more in either game (one may end at any moment).
    const grew = x => x.games.findIndex((h, k) => h.round === s.games[k].round && h.moves.length > s.games[k].moves.length);
    const t = await until(match, x => grew(x) >= 0, 'a move more');
    const k = grew(t);
    assert.deepStrictEqual(t.games[k].moves.slice(0, s.games[k].moves.length), s.games[k].moves, 'the moves so far changed');

    // Nothing is taken from a watcher.
    for (const [action, body] of [['move', { move: 'e2e4' }], ['tell', { text: 'hi' }], ['new', {}],
      ['move', { token: '0'.repeat(32), move: 'e2e4' }]]) {
      const r = await fetch(match.base + 'api/' + action, { method: 'POST', body: JSON.stringify(body) });
      assert.strictEqual(r.status, 403, action);
      assert.match((await r.json()).error, /only watched/, action);
    }
    const bad = await fetch(match.base + 'api/move', { method: 'POST', body: '{"move":' });
    assert.strictEqual(bad.status, 400);

    // The games end with their results, the score follows them, and the
    // next games take the slots.
    s = await until(match, x => x.finished.length >= 2, 'two finished games');
    for (const f of s.finished) {
      assert.match(f.result, /^(1-0|0-1|1\/2-1\/2)$/);
      assert.ok(f.reason.length > 0);
      assert.ok(f.moves > 0);
    }
    assert.match(s.score[0], /^Score after [2-4] of 4 games: /);
    assert.strictEqual(await match.exited, 0, match.output());
    assert.match(match.output(), /Score after 4 of 4 games/);
    deaf.destroy();
  } finally {
    await match.stop();
  }
});

test('the switch is checked', async () => {
  const { execFile } = require('node:child_process');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  const run = args => new Promise(resolve => execFile(need('MATCH_BINARY'), args, { cwd: dir }, (e, out, err) =>
    resolve({ code: e ? e.code : 0, err: err })));
  // A port in use stops the match before it writes anything.
  const taken = net.createServer();
  await new Promise(resolve => taken.listen(0, '127.0.0.1', resolve));
  const port = taken.address().port;
  try {
    for (const [args, code, message] of [
      [['--serve', '70000'], 2, /--serve needs a port from 0 to 65535/],
      [['--serve', 'localhost:x'], 2, /--serve needs a port/],
      [['--serve', 'nowhere:0'], 1, /--serve: no IP address: nowhere/],
      [['--serve', String(port)], 1, new RegExp('--serve: cannot listen on 127\\.0\\.0\\.1:' + port + ': ')],
    ]) {
      const r = await run(args);
      assert.strictEqual(r.code, code, args.join(' ') + ': ' + r.err);
      assert.match(r.err, message, args.join(' '));
    }
    assert.deepStrictEqual(fs.readdirSync(dir), [], 'a refused match left files');
  } finally {
    taken.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the watching page in the browser', { timeout: 240000 }, async () => {
  const quarlo = need('QUARLO_BINARY');
  const match = await startMatch(['--serve', '0', '--games', '2', '--concurrency', '2', '--tc', '0:08',
    '--max-moves', '60', '--seed', '3', ...[1, 2, 3, 4].flatMap(() => ['--engine', quarlo])]);
  const { chromium } = playwright();
  const browser = await chromium.launch({ executablePath: chromiumPath() });
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    const sent = [];
    page.on('websocket', ws => ws.on('framesent', f => sent.push(f.payload)));
    await page.goto(match.base);
    // Both games, live: the boards drawn, the moves coming, the scores
    // beside the players.
    await page.waitForSelector('#watch[data-playing="2"]');
    await page.waitForFunction(() => {
      const g = document.querySelector('.game[data-slot="1"]');
      return g && Number(g.getAttribute('data-plies')) >= 4;
    });
    assert.strictEqual(await page.locator('.game').count(), 2);
    const pieces = await page.locator('.game[data-slot="1"] .sq:not([data-piece=""])').count();
    assert.ok(pieces >= 20, 'only ' + pieces + ' pieces on the boards');
    await page.waitForFunction(() => [...document.querySelectorAll('.game[data-slot="2"] .player .score')]
      .some(e => /^([+-]?\d+\.\d\d|#-?\d+)(\/\d+)?$/.test(e.textContent)));
    const plies = async () => Number(await page.getAttribute('.game[data-slot="1"]', 'data-plies'));
    const before = await plies();
    for (const end = Date.now() + 60000; await plies() <= before && Date.now() < end;)
      await new Promise(r => setTimeout(r, 30));
    assert.ok(await plies() > before, 'no move came to the page');
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, 'watch-all.png') });

    // One game: its moves with the movers' scores, its talk and the
    // evaluation graph.
    await page.click('[data-tab="1"]');
    await page.waitForSelector('#watch[data-view="slot1"]');
    await page.waitForSelector('#moves .mv .ev');
    await page.waitForSelector('#graph svg.eval-svg');

    // Nothing here moves a piece: a drag and clicks send nothing and mark
    // nothing.
    const a = await page.locator('[data-square="A:e2"]').boundingBox();
    const b = await page.locator('[data-square="A:e4"]').boundingBox();
    await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 5 });
    await page.mouse.up();
    await page.click('[data-square="A:g1"]');
    await page.click('[data-pocket="A:white:P"]');
    assert.strictEqual(await page.locator('.sq.selected, .sq.hint, .pk.selected, .drag-ghost').count(), 0);
    assert.deepStrictEqual(sent, [], 'the page sent something');
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, 'watch-one.png') });

    // A move sent by hand over the page's WebSocket is refused.
    const refusal = await page.evaluate(() => new Promise(resolve => {
      const ws = new WebSocket('ws://' + location.host + '/ws');
      ws.onmessage = ev => {
        const m = JSON.parse(ev.data);
        if (m.type === 'match') ws.send(JSON.stringify({ type: 'move', move: 'e2e4' }));
        else if (m.type === 'error' || m.type === 'ok') resolve(m);
      };
    }));
    assert.strictEqual(refusal.type, 'error');
    assert.match(refusal.reason, /only watched/);

    // The results come to the list.
    await page.waitForSelector('#watch[data-finished="2"]', { timeout: 120000 });
    assert.strictEqual(await page.locator('#finished tr.finished-game').count(), 2);
    assert.match(await page.textContent('#score'), /after 2 of 2 games/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await browser.close();
    await match.stop();
  }
});
