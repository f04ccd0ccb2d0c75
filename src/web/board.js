// What every bughouse page of the programs draws: the pieces, both boards
// of a game with its players, pockets and clocks, the moves and the
// partners' talk, from a game's state as the server sends it. A page that
// plays a seat hands in what a press on a square or a pocket does; a page
// that only watches hands in nothing. Every text from the game goes in
// through textContent, never as markup.
'use strict';

const QUARLO_SEATS = ['WhiteA', 'BlackA', 'WhiteB', 'BlackB'];
const QUARLO_SVG = 'http://www.w3.org/2000/svg';

function quarloEl(tag, attrs, text) {
  const e = document.createElement(tag);
  if (attrs) for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (text !== undefined) e.textContent = text;
  return e;
}

function quarloSvgEl(tag, attrs) {
  const e = document.createElementNS(QUARLO_SVG, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  return e;
}

// ---- Pieces: drawn here, on a 45 x 45 grid. ---------------------------------
const QUARLO_SHAPES = (function () {
  const BASE = ['path', { d: 'M11 38h23v-4.5H11z' }];
  return {
    P: [BASE, ['path', { d: 'M16 33.5c1-6 3.5-9.5 4.5-13h4c1 3.5 3.5 7 4.5 13z' }],
      ['circle', { cx: 22.5, cy: 15, r: 5 }]],
    R: [BASE, ['path', { d: 'M14.5 33.5h16l-1.5-13h-13z' }],
      ['path', { d: 'M12.5 20.5V10h4v3.5h3.5V10h5v3.5h3.5V10h4v10.5z' }]],
    N: [BASE, ['path', { d: 'M14 33.5c0-5 2-8 6.5-11.5-3 .5-5.5 1-7.5-.5-1-1 0-2.5 1-4l5-6.5 1-3.5 2 2.5c5 0 9 3 10.5 8.5 1.5 6 1 11 .5 15z' }],
      ['circle', { cx: 21, cy: 14.5, r: 1.3, class: 'detail-fill' }]],
    B: [BASE, ['path', { d: 'M15.5 33.5c-2.5-7 .5-13.5 7-20 6.5 6.5 9.5 13 7 20z' }],
      ['circle', { cx: 22.5, cy: 10, r: 2.8 }],
      ['path', { d: 'M25.5 19l-5 6', class: 'detail' }]],
    Q: [BASE, ['path', { d: 'M12 33.5 9 15l7 10 .5-13.5 5 12.5 1-14 1 14 5-12.5.5 13.5 7-10-3 18.5z' }],
      ['circle', { cx: 9, cy: 14, r: 2.2 }], ['circle', { cx: 16.5, cy: 10.5, r: 2.2 }],
      ['circle', { cx: 22.5, cy: 8.5, r: 2.2 }], ['circle', { cx: 28.5, cy: 10.5, r: 2.2 }],
      ['circle', { cx: 36, cy: 14, r: 2.2 }]],
    K: [BASE, ['path', { d: 'M12.5 33.5c-3-7-1-12.5 5-12.5 3 0 4.5 2 5 4 .5-2 2-4 5-4 6 0 8 5.5 5 12.5z' }],
      ['path', { d: 'M21 6h3v4h4v3h-4v7h-3v-7h-4v-3h4z' }],
      ['path', { d: 'M15 29.5h15', class: 'detail' }]],
  };
})();

// The pieces' symbols, once per page.
function quarloPieceDefs() {
  const svg = quarloSvgEl('svg', { width: 0, height: 0, class: 'defs', 'aria-hidden': 'true' });
  const defs = quarloSvgEl('defs', {});
  for (const colour of ['w', 'b']) {
    for (const kind in QUARLO_SHAPES) {
      const sym = quarloSvgEl('symbol', { id: 'piece-' + colour + kind, viewBox: '0 0 45 45' });
      const g = quarloSvgEl('g', { class: colour === 'w' ? 'piece-white' : 'piece-black' });
      for (const [tag, attrs] of QUARLO_SHAPES[kind]) g.appendChild(quarloSvgEl(tag, attrs));
      sym.appendChild(g);
      defs.appendChild(sym);
    }
  }
  svg.appendChild(defs);
  return svg;
}

function quarloPieceIcon(letter) {
  const svg = quarloSvgEl('svg', { viewBox: '0 0 45 45', class: 'piece' });
  const colour = letter === letter.toUpperCase() ? 'w' : 'b';
  svg.appendChild(quarloSvgEl('use', { href: '#piece-' + colour + letter.toUpperCase() }));
  return svg;
}

function quarloClockText(ms) {
  if (ms === null || ms < 0) ms = 0;
  const tenths = Math.floor(ms / 100);
  const m = Math.floor(tenths / 600);
  const s = (tenths % 600) / 10;
  return m + ':' + (s < 10 ? '0' : '') + (ms < 20000 ? s.toFixed(1) : Math.floor(s));
}

// "12B. Nxf7" for a move of the state: [board, side, number, san, ...].
function quarloMoveLabel(m) {
  return m[2] + (m[0] ? (m[1] ? 'b' : 'B') : (m[1] ? 'a' : 'A')) + '. ' + m[3];
}

// Both boards of a game, drawn from its state. opts: seat (the viewer's,
// -1 for a watcher), press(ev, target) for a page that plays (target
// {square, b} or {drop, b, side}), evals (each player's last score beside
// the name, written by the match report's quarloEvalText, which the page
// then holds). Returns the box and draw(state) and tick(state, msGone).
function quarloBoards(opts) {
  const el = quarloEl;
  const FILES = 'abcdefgh';
  const HAND_KINDS = ['P', 'N', 'B', 'R', 'Q'];
  const seat = opts.seat;
  const seated = seat >= 0;
  const view = { box: el('div', { class: 'boards' }), squares: [{}, {}], pockets: [], clocks: [], strips: [] };
  const press = opts.press || null;

  // Who sits at the bottom of each board: the person on its own board, its
  // partner on the other, so that the team sits side by side; a watcher
  // sees team 1 (WhiteA and BlackB) at the bottom.
  function bottomSide(b) {
    const me = seated ? seat : 0;
    const onBoard = (me >> 1) === b ? me : 3 - me;
    return onBoard & 1;
  }

  function playerStrip(b, sd) {
    const s = 2 * b + sd;
    const strip = el('div', { class: 'player ' + (sd ? 'black' : 'white'), 'data-seat': QUARLO_SEATS[s] });
    const name = el('div', { class: 'name' });
    name.appendChild(el('span', { class: 'seat' }, QUARLO_SEATS[s]));
    const who = el('span', { class: 'who' }, '');
    name.appendChild(who);
    const score = el('span', { class: 'score', 'data-score': QUARLO_SEATS[s] }, '');
    strip.appendChild(name);
    if (opts.evals) strip.appendChild(score);
    const pocket = el('div', { class: 'pocket' });
    for (const k of HAND_KINDS) {
      const letter = sd ? k.toLowerCase() : k;
      const slot = el('div', { class: 'pk empty', 'data-pocket': (b ? 'B' : 'A') + ':' + (sd ? 'black' : 'white') + ':' + k, 'data-count': '0' });
      slot.appendChild(quarloPieceIcon(letter));
      slot.appendChild(el('span', { class: 'count' }, ''));
      const p = { el: slot, b: b, side: sd, kind: k, count: 0 };
      if (press) slot.addEventListener('pointerdown', ev => press(ev, { drop: k, b: b, side: sd }));
      view.pockets.push(p);
      pocket.appendChild(slot);
    }
    strip.appendChild(pocket);
    const clock = el('div', { class: 'clock', 'data-clock': QUARLO_SEATS[s] }, '-');
    view.clocks[s] = clock;
    strip.appendChild(clock);
    view.strips[s] = { el: strip, who: who, score: score };
    return strip;
  }

  function boardGrid(b) {
    const grid = el('div', { class: 'board', 'data-board': b ? 'B' : 'A' });
    const whiteBottom = bottomSide(b) === 0;
    for (let row = 0; row < 8; row++) {
      for (let col = 0; col < 8; col++) {
        const rank = whiteBottom ? 7 - row : row;
        const file = whiteBottom ? col : 7 - col;
        const name = FILES[file] + (rank + 1);
        const cell = el('div', { class: 'sq ' + ((rank + file) % 2 ? 'light' : 'dark'), 'data-square': (b ? 'B:' : 'A:') + name, 'data-piece': '' });
        if (row === 7) cell.appendChild(el('span', { class: 'coord file' }, FILES[file]));
        if (col === 0) cell.appendChild(el('span', { class: 'coord rank' }, String(rank + 1)));
        const icon = quarloPieceIcon('P');
        icon.classList.add('hidden');
        cell.appendChild(icon);
        view.squares[b][name] = { el: cell, piece: '', icon: icon, index: rank * 8 + file, name: name };
        if (press) cell.addEventListener('pointerdown', ev => press(ev, { square: name, b: b }));
        grid.appendChild(cell);
      }
    }
    return grid;
  }

  const mine = seated ? seat >> 1 : 0;
  for (const b of [mine, 1 - mine]) {
    const wrap = el('div', { class: 'board-wrap' + (seated && b === mine ? ' mine' : '') });
    wrap.appendChild(el('h3', null, 'Board ' + (b ? 'B' : 'A') + (seated ? (b === mine ? ' (you)' : ' (partner)') : '')));
    const bottom = bottomSide(b);
    wrap.appendChild(playerStrip(b, 1 - bottom));
    wrap.appendChild(boardGrid(b));
    wrap.appendChild(playerStrip(b, bottom));
    view.box.appendChild(wrap);
  }

  // The last score each seat gave with a move.
  function lastScores(st) {
    const out = [null, null, null, null];
    for (const m of st.moves) if (m[5]) out[2 * m[0] + m[1]] = m[5];
    return out;
  }

  view.draw = function (st) {
    for (let b = 0; b < 2; b++) {
      const bd = st.boards[b];
      const sqs = view.squares[b];
      for (const name in sqs) {
        const s = sqs[name];
        const c = bd.squares[s.index];
        const piece = c === '.' ? '' : c + (bd.promoted[s.index] === '1' ? '~' : '');
        s.el.classList.remove('last', 'check', 'hint', 'capture-hint', 'selected');
        if (piece !== s.piece) {
          s.piece = piece;
          s.el.setAttribute('data-piece', piece);
          if (piece) {
            const colour = piece[0] === piece[0].toUpperCase() ? 'w' : 'b';
            s.icon.firstChild.setAttribute('href', '#piece-' + colour + piece[0].toUpperCase());
          }
          s.icon.classList.toggle('hidden', !piece);
          s.icon.classList.toggle('promoted', piece.length > 1);
        }
      }
      for (const name of bd.last) if (name) sqs[name].el.classList.add('last');
      if (bd.check) {
        const king = bd.toMove === 0 ? 'K' : 'k';
        for (const name in sqs) if (sqs[name].piece === king) sqs[name].el.classList.add('check');
      }
    }
    for (const p of view.pockets) {
      const hand = st.boards[p.b].hands[p.side];
      let n = 0;
      for (const c of hand) if (c.toUpperCase() === p.kind) n++;
      p.count = n;
      p.el.setAttribute('data-count', String(n));
      p.el.classList.toggle('empty', n === 0);
      p.el.classList.toggle('mine', seated && p.b === seat >> 1 && p.side === (seat & 1));
      p.el.lastChild.textContent = n > 1 ? String(n) : '';
    }
    const scores = opts.evals ? lastScores(st) : null;
    for (let s = 0; s < 4; s++) {
      const strip = view.strips[s];
      let who = st.names[s] || '';
      if (seated && s === seat) who += ' (you)';
      else if (seated && s === 3 - seat) who += ' (partner)';
      strip.who.textContent = who;
      if (scores) {
        const t = scores[s] ? quarloEvalText(scores[s]) : '';
        if (strip.score.textContent !== t) strip.score.textContent = t;
      }
      view.clocks[s].classList.toggle('running', st.running[s]);
    }
  };

  view.tick = function (st, gone) {
    for (let s = 0; s < 4; s++) {
      const v = st.running[s] ? st.clocks[s] - gone : st.clocks[s];
      const c = view.clocks[s];
      const t = quarloClockText(v);
      if (c.textContent !== t) c.textContent = t;
      c.classList.toggle('low', st.running[s] && v < 10000);
    }
  };
  return view;
}

// A game's moves in the order they were played, added to as they come;
// with evals each with the mover's score. draw(state, key): key names the
// game, and a new one starts the list afresh.
function quarloMoveList(box, evals) {
  let shown = 0, key = null;
  return {
    draw: function (st, gameKey) {
      if (key !== gameKey || st.moves.length < shown) {
        box.textContent = '';
        shown = 0;
        key = gameKey;
      }
      if (shown === st.moves.length) return;
      for (let k = shown; k < st.moves.length; k++) {
        const m = st.moves[k];
        const mv = quarloEl('span', { class: 'mv board-' + (m[0] ? 'B' : 'A'), 'data-ply': String(k + 1) }, quarloMoveLabel(m));
        if (evals && m[5]) mv.appendChild(quarloEl('span', { class: 'ev' }, ' ' + quarloEvalText(m[5])));
        box.appendChild(mv);
        box.appendChild(document.createTextNode(' '));
      }
      shown = st.moves.length;
      box.scrollTop = box.scrollHeight;
    },
  };
}

// The partners' talk of a game, added to as it comes; seat: the viewer's
// (-1 for a watcher), whose partner and opponents are named as such.
function quarloTalk(box, seat) {
  let shown = 0, key = null;
  return {
    draw: function (st, gameKey) {
      if (key !== gameKey || st.tells.length < shown) {
        box.textContent = '';
        shown = 0;
        key = gameKey;
      }
      if (shown === st.tells.length) return;
      for (let k = shown; k < st.tells.length; k++) {
        const [after, seatName, text] = st.tells[k];
        const from = QUARLO_SEATS.indexOf(seatName);
        let role = '';
        if (seat >= 0) role = from === seat ? 'you' : from === 3 - seat ? 'partner' : 'opponent';
        const line = quarloEl('div', { class: 'tell ' + role, 'data-seat': seatName });
        line.appendChild(quarloEl('span', { class: 'when' }, after ? quarloMoveLabel(st.moves[after - 1]) : 'start'));
        line.appendChild(quarloEl('span', { class: 'from' }, seatName + (role ? ' (' + role + ')' : '')));
        line.appendChild(quarloEl('span', { class: 'text' }, text));
        box.appendChild(line);
      }
      shown = st.tells.length;
      box.scrollTop = box.scrollHeight;
    },
  };
}
