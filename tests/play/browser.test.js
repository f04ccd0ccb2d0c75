// A person plays a whole game on the page in headless Chromium: a drop
// dragged from the pocket, a promotion chosen, a partner button answered
// by the engine partner, a reload and a watching tab on the way, then a
// game lost on time after a change of control.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { chromiumPath, playwright, fake, startServer, need } = require('./support');

// WhiteA (the person) has a knight in hand and a pawn on b7; BlackA's only
// move is a4-a3. After N@d4 a3, b8=Q is mate. Board B waits on WhiteB,
// which never moves, so no piece comes to anyone's hand.
const FEN = '7k/1P3K2/6P1/8/p7/8/P7/8[N] w - - 0 1 | rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1';

const SHOTS = process.env.PLAY_SHOTS || '';
async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name) });
}

async function center(page, selector) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, 'no ' + selector + ' on the page');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(page, from, to) {
  const a = await center(page, from);
  const b = await center(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

test('a person plays a whole game on the page', { timeout: 180000 }, async () => {
  const server = await startServer([
    '--seat', 'WhiteA', '--fen', FEN,
    ...fake('random.script'),              // BlackA
    ...fake('silent.script', 'tc=10'),     // WhiteB, with a clock that outlasts the test
    '--engine', need('QUARLO_BINARY') + ' --strong',  // BlackB, the person's partner
  ]);
  const { chromium } = playwright();
  const browser = await chromium.launch({ executablePath: chromiumPath() });
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 820 }, acceptDownloads: true });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(server.url);
    await page.waitForSelector('#play[data-turn="1"]');
    assert.strictEqual(await page.getAttribute('[data-square="A:b7"]', 'data-piece'), 'P');
    assert.strictEqual(await page.getAttribute('[data-pocket="A:white:N"]', 'data-count'), '1');
    await shot(page, 'play-start.png');

    // The partner button: "need N" reaches the engine partner as a ptell,
    // and its answer is shown as it comes.
    await page.click('button[data-tell="+n"]');
    await page.waitForSelector('#talk .tell[data-seat="WhiteA"] >> text=+n');
    await page.waitForSelector('#talk .tell.partner[data-seat="BlackB"] >> text=/knight is good/i');

    // A drop dragged from the pocket; the hint shows where it may go.
    const pocket = await center(page, '[data-pocket="A:white:N"]');
    await page.mouse.move(pocket.x, pocket.y);
    await page.mouse.down();
    assert.ok(await page.locator('[data-square="A:d4"].hint').count() === 1, 'no hint on d4 for the knight');
    assert.ok(await page.locator('[data-square="A:b8"].hint').count() === 1, 'no hint on b8 for the knight');
    const d4 = await center(page, '[data-square="A:d4"]');
    await page.mouse.move(d4.x, d4.y, { steps: 6 });
    await page.mouse.up();
    await page.waitForSelector('#play[data-plies="2"][data-turn="1"]');
    assert.strictEqual(await page.getAttribute('[data-square="A:d4"]', 'data-piece'), 'N');
    assert.strictEqual(await page.getAttribute('[data-square="A:a3"]', 'data-piece'), 'p');
    assert.ok(await page.locator('[data-square="A:a3"].last').count() === 1, 'the last move is not shown');
    assert.strictEqual(await page.getAttribute('[data-pocket="A:white:N"]', 'data-count'), '0');
    await shot(page, 'play-mid.png');

    // An illegal drag is refused on the page, and nothing changes.
    await drag(page, '[data-square="A:f7"]', '[data-square="A:h7"]');
    await page.waitForSelector('#notice.bad');
    assert.strictEqual(await page.getAttribute('[data-square="A:f7"]', 'data-piece'), 'K');

    // A reload keeps the game.
    await page.reload();
    await page.waitForSelector('#play[data-plies="2"][data-turn="1"]');
    assert.strictEqual(await page.getAttribute('[data-square="A:d4"]', 'data-piece'), 'N');
    assert.ok(await page.locator('#talk .tell.partner').count() > 0, 'the talk is gone after the reload');

    // A second tab without the token watches: the same game, no seat.
    const watcher = await context.newPage();
    await watcher.goto(server.base);
    await watcher.waitForSelector('#play[data-plies="2"]');
    assert.strictEqual(await watcher.getAttribute('[data-square="A:d4"]', 'data-piece'), 'N');
    assert.strictEqual(await watcher.locator('button[data-tell]').count(), 0);
    assert.strictEqual(await watcher.locator('#new-game').count(), 0);
    const refusal = await watcher.evaluate(() => new Promise(resolve => {
      const ws = new WebSocket('ws://' + location.host + '/ws');
      ws.onmessage = ev => {
        const m = JSON.parse(ev.data);
        if (m.type === 'state') ws.send(JSON.stringify({ type: 'move', move: 'b7b8q' }));
        else resolve(m);
      };
      ws.onclose = ev => resolve({ type: 'closed', reason: String(ev.code) });
    }));
    assert.strictEqual(refusal.type, 'error');
    assert.match(refusal.reason, /token/);
    // Over the WebSocket too: a message past the limit is refused with the
    // reason, one far past it ends only that connection, a malformed one is
    // answered; the seat plays on.
    const [oversized, huge, malformed] = await watcher.evaluate(token => {
      const open = () => new WebSocket('ws://' + location.host + '/ws?token=' + token);
      const answer = text => new Promise(resolve => {
        const ws = open();
        ws.onopen = () => ws.send(text);
        ws.onmessage = ev => { const m = JSON.parse(ev.data); if (m.type === 'error') resolve(m.reason); };
        ws.onclose = ev => resolve('closed (' + ev.code + ')');
      });
      return Promise.all([
        answer('{"type":"tell","text":"' + 'x'.repeat(5000) + '"}'),
        new Promise(resolve => {
          const ws = open();
          ws.onopen = () => ws.send('x'.repeat(100000));
          ws.onclose = () => resolve('closed');
        }),
        answer('{"type":"move","move":'),
      ]);
    }, server.token);
    assert.match(oversized, /longer than 4096 bytes/);
    assert.strictEqual(huge, 'closed');
    assert.match(malformed, /needs a string value/);

    // The promotion by clicks: the pawn, its square, then the piece.
    await page.click('[data-square="A:b7"]');
    assert.ok(await page.locator('[data-square="A:b8"].hint').count() === 1, 'no hint for the pawn');
    await page.click('[data-square="A:b8"]');
    await page.waitForSelector('#promo:not(.hidden)');
    assert.strictEqual(await page.locator('#promo [data-promote]').count(), 4);
    await page.click('#promo [data-promote="q"]');
    await page.waitForSelector('#play[data-ended="1"]');
    const status = await page.textContent('#status');
    assert.match(status, /1-0 \(checkmate\): BlackA checkmated/);
    assert.strictEqual(await page.getAttribute('[data-square="A:b8"]', 'data-piece'), 'Q~');  // a promoted queen
    await watcher.waitForSelector('#play[data-ended="1"]');
    await shot(page, 'play-end.png');

    // The PGN, in the runner's format.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#pgn')]);
    const pgn = fs.readFileSync(await download.path(), 'utf8');
    assert.match(pgn, /\[Result "1-0"\]/);
    assert.match(pgn, /\[SetUp "1"\]/);
    assert.match(pgn, /1A\.\s+N@d4\s+\{[0-9.]+\}\s+1a\.\s+a3\s+\{[0-9.]+\}/);
    assert.match(pgn, /2A\.\s+b8=Q#\s/);
    assert.match(pgn, /\{ptell WhiteA [0-9.]+: \+n\}/);

    // A new game at another control from the page: the person's flag falls.
    await page.fill('#tc', '0:02+0');
    await page.click('#new-game');
    await page.waitForSelector('#play[data-game="2"]');
    await page.waitForSelector('#play[data-ended="1"]', { timeout: 30000 });
    assert.match(await page.textContent('#status'), /game 2, 0:02\+0.*\(time\): WhiteA lost on time/);
    assert.strictEqual(await page.textContent('[data-clock="WhiteA"]'), '0:00.0');
    assert.deepStrictEqual(errors, []);
  } finally {
    await browser.close();
    assert.strictEqual(await server.stop(), 0, server.stderr());
  }
});
