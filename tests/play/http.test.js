// The table over plain HTTP, as a script or a bot uses it: the state, a
// move, refusals that change nothing (an illegal move, a wrong token, an
// oversized or malformed message, a path outside the pages), and an engine
// that crashes, which ends the game and not the server.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const { fake, startServer, state, waitState, post } = require('./support');

// A raw request, for what fetch will not send.
function raw(server, text) {
  const { hostname, port } = new URL(server.base);
  return new Promise((resolve, reject) => {
    const sock = net.connect(Number(port), hostname, () => sock.end(text));
    let got = '';
    sock.on('data', d => { got += d; });
    sock.on('end', () => resolve(got));
    sock.on('error', reject);
  });
}

test('the table over HTTP', { timeout: 120000 }, async () => {
  // BlackA crashes on e2e4; WhiteB never moves, so board B stays as it is.
  const server = await startServer(['--seat', 'WhiteA', ...fake('crash.script'), ...fake('silent.script'),
    ...fake('random.script')]);
  try {
    let s = await waitState(server, x => x.started && x.legal.length > 0, 'the person on move');
    assert.strictEqual(s.seat, 'WhiteA');
    assert.strictEqual(s.control, '3+0');
    assert.strictEqual(s.boards[0].squares, 'RNBQKBNRPPPPPPPP' + '.'.repeat(32) + 'pppppppprnbqkbnr');
    assert.deepStrictEqual(s.boards[0].hands, ['', '']);
    assert.strictEqual(s.legal.length, 20);
    assert.strictEqual(s.clocks.length, 4);
    assert.ok(s.running[0], 'the person\'s clock does not run');
    assert.strictEqual(s.names[0], 'Player');

    const refusals = [
      // [what, action, body or raw text, status, reason]
      ['an illegal move', 'move', { token: server.token, move: 'e2e5' }, 409, /illegal move e2e5/],
      ['an unreadable move', 'move', { token: server.token, move: 'e2e4\nresign' }, 400, /unreadable move/],
      ['a wrong token', 'move', { token: '0'.repeat(32), move: 'e2e4' }, 403, /wrong token/],
      ['no token', 'move', { move: 'e2e4' }, 403, /token/],
      ['a tell of two lines', 'tell', { token: server.token, text: 'hi\nresign' }, 400, /control character/],
      ['a tell too long', 'tell', { token: server.token, text: 'x'.repeat(201) }, 400, /longer than 200/],
      ['malformed JSON', 'move', '{"token": "' + server.token + '", "move": e2e4}', 400, /string/],
      ['a number for a string', 'move', '{"token": 5}', 400, /string value/],
      ['an oversized message', 'move', '{"token":"' + 'x'.repeat(5000) + '"}', 413, /larger than 4096/],
      ['an unknown field', 'move', { token: server.token, move: 'e2e4', also: 'x' }, 400, /unknown field/],
      ['an unknown seat', 'new', { token: server.token, seat: 'WhiteC' }, 400, /no seat/],
      ['a bad control', 'new', { token: server.token, tc: '3+x' }, 400, /no BASE\[\+INC\]/],
    ];
    for (const [what, action, body, status, reason] of refusals) {
      const r = typeof body === 'string' ? await post(server, action, null, body) : await post(server, action, body);
      assert.strictEqual(r.status, status, what + ': ' + JSON.stringify(r.body));
      assert.match(r.body.error, reason, what);
    }
    // Nothing of it changed the game, and the server still serves.
    s = await state(server);
    assert.strictEqual(s.game, 1);
    assert.strictEqual(s.moves.length, 0);
    assert.ok(s.legal.includes('e2e4'));

    for (const [what, text, status] of [
      ['a path outside the pages', 'GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', '404'],
      ['a file beside the pages', 'GET /play.js/../../CMakeLists.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', '404'],
      ['a header too large', 'GET / HTTP/1.1\r\nHost: x\r\nX: ' + 'y'.repeat(9000) + '\r\n\r\n', '413'],
      ['no HTTP at all', 'hello\r\n\r\n', '400'],
      ['another method', 'DELETE /api/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', '405'],
    ]) {
      const answer = await raw(server, text);
      assert.match(answer, new RegExp('^HTTP/1\\.1 ' + status + ' '), what + ': ' + answer.slice(0, 200));
    }
    for (const [p, type] of [['', 'text/html'], ['play.js', 'text/javascript'], ['play.css', 'text/css']]) {
      const r = await fetch(server.base + p);
      assert.strictEqual(r.status, 200, p);
      assert.match(r.headers.get('content-type'), new RegExp(type), p);
    }

    // A move by the person; the engine opposite crashes when it hears it.
    const ok = await post(server, 'move', { token: server.token, move: 'e2e4' });
    assert.deepStrictEqual(ok, { status: 200, body: { ok: true } });
    s = await waitState(server, x => x.ended, 'the end of the game');
    assert.strictEqual(s.moves[0][3], 'e4');
    assert.strictEqual(s.ending, 'crash');
    assert.match(s.reason, /^BlackA crashed \(killed by signal 6/);
    assert.strictEqual(s.result, '1-0');
    const late = await post(server, 'move', { token: server.token, move: 'd2d4' });
    assert.strictEqual(late.status, 409);
    assert.match(late.body.error, /no game is being played/);

    // The server goes on: a new game, in another seat.
    assert.strictEqual((await post(server, 'new', { token: server.token, seat: 'BlackB', tc: '1+1' })).status, 200);
    s = await waitState(server, x => x.game === 2 && x.started, 'the second game');
    assert.strictEqual(s.seat, 'BlackB');
    assert.strictEqual(s.control, '1+1');
    assert.strictEqual(s.names[3], 'Player');
    const pgn = await (await fetch(server.base + 'api/pgn')).text();
    assert.match(pgn, /\[BlackB "Player"\]/);
    assert.match(pgn, /\[TimeControl "60\+1"\]/);
  } finally {
    assert.strictEqual(await server.stop(), 0, server.stderr());
  }
});

test('the options are checked', async () => {
  const { execFile } = require('node:child_process');
  const { need } = require('./support');
  const run = args => new Promise(resolve => execFile(need('PLAY_BINARY'), args, (e, out, err) =>
    resolve({ code: e ? e.code : 0, out: out, err: err })));
  for (const [args, message] of [
    [['--seat', 'WhiteC'], /--seat needs WhiteA, BlackA, WhiteB or BlackB/],
    [['--tc', '0'], /--tc needs BASE\[\+INC\]/],
    [['--listen', '127.0.0.1:99999'], /port from 0 to 65535/],
    [['--fen', 'nonsense'], /--fen/],
    [['--engine', 'a', '--engine', 'b', '--engine', 'c', '--engine', 'd'], /three engines at most/],
    [['--bogus'], /unknown option --bogus/],
  ]) {
    const r = await run(args);
    assert.strictEqual(r.code, 2, args.join(' '));
    assert.match(r.err, message, args.join(' '));
  }
});
