#!/usr/bin/env node
// The time from a move on bughouse-play's page to the engine receiving it.
//
//     node bench/play_latency.js build [MOVES]
//
// Headless Chromium (Debian's, through tests/play's playwright-core) plays
// WhiteA by clicks: a piece, then its square, MOVES times (50). BlackA is
// the tests' fake engine playing random moves at once, behind a relay that
// notes when each line reaches it. Per move:
//   one way:    the click on the target square to the move's line reaching
//               the engine (page and relay read the same wall clock, to a
//               fraction of a millisecond);
//   round trip: the same click to the page having drawn the engine's answer.
//   scripted:   a move sent over the page's WebSocket by a script to the
//               answer's state arriving, nothing drawn.
// Median, 90th percentile and maximum of each, in milliseconds. Board B does
// not move (WhiteB never does), so only board A's traffic is timed.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const now = () => performance.timeOrigin + performance.now();

// ---- The relay: node play_latency.js relay LOG COMMAND... -------------------
if (process.argv[2] === 'relay') {
  const log = fs.openSync(process.argv[3], 'a');
  const child = spawn(process.argv[4], process.argv.slice(5), { stdio: ['pipe', 'inherit', 'inherit'] });
  readline.createInterface({ input: process.stdin }).on('line', line => {
    fs.writeSync(log, now().toFixed(3) + ' ' + line + '\n');
    child.stdin.write(line + '\n');
  }).on('close', () => child.stdin.end());
  child.on('exit', code => process.exit(code || 0));
  return;
}

const repo = path.resolve(__dirname, '..');
const { chromiumPath } = require(path.join(repo, 'tests/play/support'));
const build = path.resolve(process.argv[2] || 'build');
const MOVES = parseInt(process.argv[3] || '50', 10);
const { chromium } = require(path.join(repo, 'tests/play/node_modules/playwright-core'));
const fixtures = path.join(repo, 'tests/play/fixtures');
const fake = path.join(build, 'tests/fake_engine');

function stats(xs) {
  const s = xs.slice().sort((a, b) => a - b);
  const at = q => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return 'median ' + at(0.5).toFixed(2) + ', p90 ' + at(0.9).toFixed(2) + ', max ' + s[s.length - 1].toFixed(2) +
    ' ms (' + s.length + ' moves)';
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'play-latency-'));
  const log = path.join(dir, 'relay.log');
  const server = spawn(path.join(build, 'bughouse-play'), [
    '--engine', process.execPath + ' ' + __filename + ' relay ' + log + ' ' + fake + ' ' + path.join(fixtures, 'random.script'),
    '--engine', fake + ' ' + path.join(fixtures, 'silent.script'), 'tc=60',
    '--engine', fake + ' ' + path.join(fixtures, 'random.script'),
    '--tc', '60', '--dir', path.join(dir, 'engines')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', d => {
      out += d;
      const m = out.match(/at (http:\/\/\S+token=[0-9a-f]+)\n/);
      if (m) resolve(m[1]);
    });
    server.on('exit', () => reject(new Error('bughouse-play ended: ' + out)));
  });
  const base = url.replace(/\?.*/, '');
  const browser = await chromium.launch({ executablePath: chromiumPath() });
  const page = await browser.newPage({ viewport: { width: 1400, height: 820 } });
  await page.goto(url);
  await page.evaluate(() => {
    window.benchClicks = [];
    window.benchDrawn = [];
    document.addEventListener('pointerdown', () => window.benchClicks.push(performance.timeOrigin + performance.now()), true);
    new MutationObserver(() => {
      window.benchDrawn.push([document.getElementById('play').getAttribute('data-plies'), performance.timeOrigin + performance.now()]);
    }).observe(document.getElementById('play'), { attributes: true, attributeFilter: ['data-plies'] });
  });
  const oneWay = [], roundTrip = [], sent = [];
  let rng = 12345;
  const random = n => { rng = (rng * 1103515245 + 12345) % 2147483648; return rng % n; };
  while (sent.length < MOVES) {
    await page.waitForSelector('#play[data-turn="1"], #play[data-ended="1"]');
    const st = await (await fetch(base + 'api/state')).json();
    if (st.ended || !st.legal.length) {
      await page.click('#new-game');
      await page.waitForSelector('#play[data-game="' + (st.game + 1) + '"][data-turn="1"]');
      continue;
    }
    const moves = st.legal.filter(m => m.length === 4 && m[1] !== '@');
    if (!moves.length) break;
    const m = moves[random(moves.length)];
    const plies = st.moves.length;
    const from = await page.locator('[data-square="A:' + m.slice(0, 2) + '"]').boundingBox();
    const to = await page.locator('[data-square="A:' + m.slice(2, 4) + '"]').boundingBox();
    await page.mouse.click(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.click(to.x + to.width / 2, to.y + to.height / 2);
    await page.waitForSelector('#play[data-plies="' + (plies + 2) + '"], #play[data-ended="1"]');
    const [clicks, drawn] = await page.evaluate(() => [window.benchClicks, window.benchDrawn]);
    const clicked = clicks[clicks.length - 1];
    const answer = drawn.find(d => d[0] === String(plies + 2) && d[1] >= clicked);
    if (answer) roundTrip.push(answer[1] - clicked);
    sent.push([m, clicked, st.game]);
  }
  // The same moves sent by a script over the WebSocket, nothing drawn: the
  // part of the round trip that is the server's, the referee's and the
  // engine's.
  const st = await (await fetch(base + 'api/state')).json();
  await page.click('#new-game');
  await page.waitForSelector('#play[data-game="' + (st.game + 1) + '"][data-turn="1"]');
  const scripted = await page.evaluate(n => new Promise(resolve => {
    const ws = new WebSocket('ws://' + location.host + '/ws' + location.search);
    const times = [];
    let t0 = 0, target = -1, k = 0;
    ws.onmessage = ev => {
      const m = JSON.parse(ev.data);
      if (m.type !== 'state') return;
      if (target >= 0 && (m.moves.length >= target || m.ended)) {
        if (!m.ended) times.push(performance.now() - t0);
        target = -1;
      }
      const moves = m.legal.filter(x => x.length === 4 && x[1] !== '@');
      if (target >= 0 || m.pending || !moves.length) return;
      if (k++ >= n || m.ended) { ws.close(); resolve(times); return; }
      target = m.moves.length + 2;
      t0 = performance.now();
      ws.send(JSON.stringify({ type: 'move', move: moves[k % moves.length] }));
    };
    setTimeout(() => resolve(times), 30000);
  }), MOVES);
  await browser.close();
  server.kill('SIGTERM');
  await new Promise(r => server.on('exit', r));
  // The relay's lines: each move the page sent, in order, is the next line
  // equal to it after the click.
  const lines = fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map(l => {
    const sp = l.indexOf(' ');
    return [parseFloat(l.slice(0, sp)), l.slice(sp + 1)];
  });
  let k = 0;
  for (const [m, clicked] of sent) {
    while (k < lines.length && !(lines[k][1] === m && lines[k][0] >= clicked - 1)) k++;
    if (k < lines.length) oneWay.push(lines[k][0] - clicked);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  console.log('click to the engine reading the move: ' + stats(oneWay));
  console.log('click to the answer drawn on the page: ' + stats(roundTrip));
  if (scripted.length) console.log('a script\'s move to the answer over the WebSocket: ' + stats(scripted));
})().catch(e => { console.error(e); process.exit(1); });
