// The bughouse table's page: both boards, the pockets, the clocks, the
// moves and the partners' talk, drawn from the state the server sends over
// a WebSocket; the person's seat (the page's address holds its token) moves
// by click or drag, drops by dragging from its pocket. Every text from the
// game goes in through textContent, never as markup.
'use strict';

(function () {
  const root = document.getElementById('play');
  const SVG = 'http://www.w3.org/2000/svg';
  const FILES = 'abcdefgh';
  const SEATS = ['WhiteA', 'BlackA', 'WhiteB', 'BlackB'];
  const HAND_KINDS = ['P', 'N', 'B', 'R', 'Q'];
  const token = new URLSearchParams(location.search).get('token') || '';
  // The messages bughouse players send their partner, as engines read them.
  const TELLS = [['sit', 'sit'], ['go', 'go'], ['need P', '+p'], ['need N', '+n'], ['need B', '+b'],
    ['need R', '+r'], ['need Q', '+q'], ["don't give", '-trade'], ['hurry', 'move']];

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    if (attrs) for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function svgEl(tag, attrs) {
    const e = document.createElementNS(SVG, tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    return e;
  }

  // ---- Pieces: drawn here, on a 45 x 45 grid. ------------------------------
  const BASE = ['path', { d: 'M11 38h23v-4.5H11z' }];
  const SHAPES = {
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

  function pieceDefs() {
    const svg = svgEl('svg', { width: 0, height: 0, class: 'defs', 'aria-hidden': 'true' });
    const defs = svgEl('defs', {});
    for (const colour of ['w', 'b']) {
      for (const kind in SHAPES) {
        const sym = svgEl('symbol', { id: 'piece-' + colour + kind, viewBox: '0 0 45 45' });
        const g = svgEl('g', { class: colour === 'w' ? 'piece-white' : 'piece-black' });
        for (const [tag, attrs] of SHAPES[kind]) g.appendChild(svgEl(tag, attrs));
        sym.appendChild(g);
        defs.appendChild(sym);
      }
    }
    svg.appendChild(defs);
    return svg;
  }

  function pieceIcon(letter) {
    const svg = svgEl('svg', { viewBox: '0 0 45 45', class: 'piece' });
    const colour = letter === letter.toUpperCase() ? 'w' : 'b';
    svg.appendChild(svgEl('use', { href: '#piece-' + colour + letter.toUpperCase() }));
    return svg;
  }

  function clockText(ms) {
    if (ms === null || ms < 0) ms = 0;
    const tenths = Math.floor(ms / 100);
    const m = Math.floor(tenths / 600);
    const s = (tenths % 600) / 10;
    return m + ':' + (s < 10 ? '0' : '') + (ms < 20000 ? s.toFixed(1) : Math.floor(s));
  }

  // ---- The page's parts -----------------------------------------------------
  const ui = {
    state: null, receivedAt: 0, seat: -1, built: '', squares: [{}, {}], pockets: [], clocks: [], strips: [],
    selected: null, ws: null, retry: 0, promo: null,
  };
  const seated = token !== '';

  const head = el('header');
  const title = el('h1', null, 'Bughouse');
  const status = el('span', { class: 'status', id: 'status' }, 'connecting\u2026');
  const conn = el('span', { class: 'conn', id: 'conn' }, '');
  head.append(title, status, conn);
  const notice = el('div', { class: 'notice', id: 'notice', role: 'status' }, '');
  const boardsBox = el('div', { class: 'boards' });
  const side = el('div', { class: 'side' });
  const movesBox = el('div', { class: 'moves', id: 'moves' });
  const talkBox = el('div', { class: 'talk', id: 'talk' });
  const tellBar = el('div', { class: 'tell-buttons' });
  for (const [label, text] of TELLS) {
    const b = el('button', { type: 'button', 'data-tell': text, title: 'ptell ' + text }, label);
    b.addEventListener('click', () => act({ type: 'tell', text: text }));
    tellBar.appendChild(b);
  }
  const tellForm = el('form', { class: 'tell-form' });
  const tellInput = el('input', { type: 'text', maxlength: '200', placeholder: 'ptell your partner\u2026', id: 'tell-text' });
  tellForm.append(tellInput, el('button', { type: 'submit' }, 'send'));
  tellForm.addEventListener('submit', function (ev) {
    ev.preventDefault();
    if (tellInput.value.trim()) act({ type: 'tell', text: tellInput.value.trim() });
    tellInput.value = '';
  });
  const controls = el('div', { class: 'controls' });
  const seatSelect = el('select', { id: 'seat' });
  for (const s of SEATS) seatSelect.appendChild(el('option', { value: s }, s));
  const tcInput = el('input', { type: 'text', id: 'tc', size: '6', title: 'BASE+INC: minutes (or M:SS) and seconds' });
  const newButton = el('button', { type: 'button', id: 'new-game' }, 'New game');
  newButton.addEventListener('click', () => act({ type: 'new', seat: seatSelect.value, tc: tcInput.value.trim() }));
  const swapButton = el('button', { type: 'button', id: 'swap', title: 'play your partner\'s seat next' }, 'Swap seats');
  swapButton.addEventListener('click', function () {
    if (ui.seat < 0) return;
    act({ type: 'new', seat: SEATS[3 - ui.seat], tc: tcInput.value.trim() });
  });
  const resignButton = el('button', { type: 'button', id: 'resign' }, 'Resign');
  resignButton.addEventListener('click', () => act({ type: 'resign' }));
  const pgnLink = el('a', { href: '/api/pgn', id: 'pgn', download: 'bughouse.pgn' }, 'Download PGN');
  const seatLabel = el('label', null, 'seat ');
  seatLabel.appendChild(seatSelect);
  const tcLabel = el('label', null, 'control ');
  tcLabel.appendChild(tcInput);
  if (seated) controls.append(seatLabel, tcLabel, newButton, swapButton, resignButton);
  controls.appendChild(pgnLink);
  side.appendChild(el('h3', null, 'Moves'));
  side.appendChild(movesBox);
  side.appendChild(el('h3', null, 'Partner talk'));
  side.appendChild(talkBox);
  if (seated) side.append(tellBar, tellForm);
  side.appendChild(controls);
  const body = el('div', { class: 'table' });
  body.append(boardsBox, side);
  const promo = el('div', { class: 'promo hidden', id: 'promo' });
  root.append(pieceDefs(), head, notice, body, promo);
  if (!seated) root.classList.add('watching');

  function say(text, bad) {
    notice.textContent = text;
    notice.classList.toggle('bad', !!bad);
  }

  // ---- Boards ---------------------------------------------------------------
  // Who sits at the bottom of each board: the person on its own board, its
  // partner on the other, so that the team sits side by side; a watcher
  // sees team 1 (WhiteA and BlackB) at the bottom.
  function bottomSide(b) {
    const me = ui.seat;
    const mate = seated ? me : 0;
    const onBoard = (mate >> 1) === b ? mate : 3 - mate;
    return onBoard & 1;
  }

  function playerStrip(b, sd) {
    const seat = 2 * b + sd;
    const strip = el('div', { class: 'player ' + (sd ? 'black' : 'white'), 'data-seat': SEATS[seat] });
    const name = el('div', { class: 'name' });
    name.appendChild(el('span', { class: 'seat' }, SEATS[seat]));
    const who = el('span', { class: 'who' }, '');
    name.appendChild(who);
    strip.appendChild(name);
    const pocket = el('div', { class: 'pocket' });
    for (const k of HAND_KINDS) {
      const letter = sd ? k.toLowerCase() : k;
      const slot = el('div', { class: 'pk empty', 'data-pocket': (b ? 'B' : 'A') + ':' + (sd ? 'black' : 'white') + ':' + k, 'data-count': '0' });
      slot.appendChild(pieceIcon(letter));
      slot.appendChild(el('span', { class: 'count' }, ''));
      const p = { el: slot, b: b, side: sd, kind: k, count: 0 };
      slot.addEventListener('pointerdown', ev => pointerDown(ev, { drop: k, b: b, side: sd }));
      ui.pockets.push(p);
      pocket.appendChild(slot);
    }
    strip.appendChild(pocket);
    const clock = el('div', { class: 'clock', 'data-clock': SEATS[seat] }, '-');
    ui.clocks[seat] = clock;
    strip.appendChild(clock);
    ui.strips[seat] = { el: strip, who: who };
    return strip;
  }

  function boardGrid(b) {
    const grid = el('div', { class: 'board', 'data-board': b ? 'B' : 'A' });
    const whiteBottom = bottomSide(b) === 0;
    ui.squares[b] = {};
    for (let row = 0; row < 8; row++) {
      for (let col = 0; col < 8; col++) {
        const rank = whiteBottom ? 7 - row : row;
        const file = whiteBottom ? col : 7 - col;
        const name = FILES[file] + (rank + 1);
        const cell = el('div', { class: 'sq ' + ((rank + file) % 2 ? 'light' : 'dark'), 'data-square': (b ? 'B:' : 'A:') + name, 'data-piece': '' });
        if (row === 7) cell.appendChild(el('span', { class: 'coord file' }, FILES[file]));
        if (col === 0) cell.appendChild(el('span', { class: 'coord rank' }, String(rank + 1)));
        const icon = pieceIcon('P');
        icon.classList.add('hidden');
        cell.appendChild(icon);
        ui.squares[b][name] = { el: cell, piece: '', icon: icon, index: rank * 8 + file, name: name };
        cell.addEventListener('pointerdown', ev => pointerDown(ev, { square: name, b: b }));
        grid.appendChild(cell);
      }
    }
    return grid;
  }

  function buildBoards() {
    boardsBox.textContent = '';
    ui.pockets = [];
    ui.clocks = [];
    ui.strips = [];
    const mine = seated ? ui.seat >> 1 : 0;
    for (const b of [mine, 1 - mine]) {
      const wrap = el('div', { class: 'board-wrap' + (seated && b === mine ? ' mine' : '') });
      wrap.appendChild(el('h3', null, 'Board ' + (b ? 'B' : 'A') + (seated ? (b === mine ? ' (you)' : ' (partner)') : '')));
      const bottom = bottomSide(b);
      wrap.appendChild(playerStrip(b, 1 - bottom));
      wrap.appendChild(boardGrid(b));
      wrap.appendChild(playerStrip(b, bottom));
      boardsBox.appendChild(wrap);
    }
    ui.built = ui.seat + ':' + seated;
  }

  // ---- Drawing the state ----------------------------------------------------
  function myBoard() { return ui.seat >> 1; }
  function mySide() { return ui.seat & 1; }
  function myTurn() { return seated && ui.state && ui.state.legal.length > 0 && !ui.state.pending; }

  function draw() {
    const st = ui.state;
    if (!st) return;
    ui.seat = SEATS.indexOf(st.seat);
    if (ui.built !== ui.seat + ':' + seated) {
      ui.selected = null;
      buildBoards();
    }
    if (document.activeElement !== tcInput) tcInput.value = st.control;
    if (document.activeElement !== seatSelect) seatSelect.value = st.seat;
    for (let b = 0; b < 2; b++) {
      const bd = st.boards[b];
      const sqs = ui.squares[b];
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
    for (const p of ui.pockets) {
      const hand = st.boards[p.b].hands[p.side];
      let n = 0;
      for (const c of hand) if (c.toUpperCase() === p.kind) n++;
      p.count = n;
      p.el.setAttribute('data-count', String(n));
      p.el.classList.toggle('empty', n === 0);
      p.el.classList.toggle('mine', seated && p.b === myBoard() && p.side === mySide());
      p.el.lastChild.textContent = n > 1 ? String(n) : '';
    }
    for (let seat = 0; seat < 4; seat++) {
      const strip = ui.strips[seat];
      let who = st.names[seat] || '';
      if (seated && seat === ui.seat) who += ' (you)';
      else if (seated && seat === 3 - ui.seat) who += ' (partner)';
      strip.who.textContent = who;
      ui.clocks[seat].classList.toggle('running', st.running[seat]);
    }
    drawHints();
    tick();
    drawMoves();
    drawTalk();
    let text = 'game ' + st.game + ', ' + st.control;
    if (seated) text += ', you play ' + st.seat;
    else text += ', watching';
    if (st.ended) text += ' \u2014 ' + st.result + ' (' + st.ending + '): ' + st.reason;
    else if (!st.started) text += st.playing ? ' \u2014 starting the engines\u2026' : '';
    else if (myTurn()) text += ' \u2014 your move';
    if (st.error) text += ' \u2014 ' + st.error;
    status.textContent = text;
    status.classList.toggle('over', !!st.ended);
    root.setAttribute('data-game', String(st.game));
    root.setAttribute('data-ended', st.ended ? '1' : '0');
    root.setAttribute('data-plies', String(st.moves.length));
    root.setAttribute('data-turn', myTurn() ? '1' : '0');
    resignButton.disabled = !(st.started && !st.ended);
  }

  function tick() {
    const st = ui.state;
    if (!st) return;
    const gone = performance.now() - ui.receivedAt;
    for (let seat = 0; seat < 4; seat++) {
      const v = st.running[seat] ? st.clocks[seat] - gone : st.clocks[seat];
      const c = ui.clocks[seat];
      if (!c) continue;
      const t = clockText(v);
      if (c.textContent !== t) c.textContent = t;
      c.classList.toggle('low', st.running[seat] && v < 10000);
    }
  }
  setInterval(tick, 100);

  function moveLabel(m) {
    return m[2] + (m[0] ? (m[1] ? 'b' : 'B') : (m[1] ? 'a' : 'A')) + '. ' + m[3];
  }

  let shownMoves = -1, shownTells = -1, shownGame = -1;
  function drawMoves() {
    const st = ui.state;
    if (shownGame === st.game && shownMoves === st.moves.length) return;
    if (shownGame !== st.game || st.moves.length < shownMoves) {
      movesBox.textContent = '';
      shownMoves = 0;
    }
    for (let k = shownMoves; k < st.moves.length; k++) {
      const m = st.moves[k];
      movesBox.appendChild(el('span', { class: 'mv board-' + (m[0] ? 'B' : 'A'), 'data-ply': String(k + 1) }, moveLabel(m)));
      movesBox.appendChild(document.createTextNode(' '));
    }
    shownMoves = st.moves.length;
    movesBox.scrollTop = movesBox.scrollHeight;
  }

  function drawTalk() {
    const st = ui.state;
    if (shownGame === st.game && shownTells === st.tells.length) return;
    if (shownGame !== st.game || st.tells.length < shownTells) {
      talkBox.textContent = '';
      shownTells = 0;
    }
    shownGame = st.game;
    for (let k = shownTells; k < st.tells.length; k++) {
      const [after, seatName, text] = st.tells[k];
      const seat = SEATS.indexOf(seatName);
      let role = '';
      if (seated) role = seat === ui.seat ? 'you' : seat === 3 - ui.seat ? 'partner' : 'opponent';
      const line = el('div', { class: 'tell ' + role, 'data-seat': seatName });
      line.appendChild(el('span', { class: 'when' }, after ? moveLabel(st.moves[after - 1]) : 'start'));
      line.appendChild(el('span', { class: 'from' }, seatName + (role ? ' (' + role + ')' : '')));
      line.appendChild(el('span', { class: 'text' }, text));
      talkBox.appendChild(line);
    }
    shownTells = st.tells.length;
    talkBox.scrollTop = talkBox.scrollHeight;
  }

  // ---- Moving ---------------------------------------------------------------
  function legalFrom(sel) {
    if (!myTurn() || !sel) return [];
    if (sel.drop) return ui.state.legal.filter(m => m[1] === '@' && m[0] === sel.drop);
    return ui.state.legal.filter(m => m[1] !== '@' && m.slice(0, 2) === sel.square);
  }

  function drawHints() {
    const sel = ui.selected;
    for (const p of ui.pockets) p.el.classList.toggle('selected', !!(sel && sel.drop && p.b === myBoard() && p.side === mySide() && p.kind === sel.drop));
    if (!sel) return;
    const sqs = ui.squares[myBoard()];
    if (sel.square) sqs[sel.square].el.classList.add('selected');
    for (const m of legalFrom(sel)) {
      const to = m.slice(2, 4);
      sqs[to].el.classList.add(sqs[to].piece ? 'capture-hint' : 'hint');
    }
  }

  function select(sel) {
    ui.selected = sel;
    draw();
  }

  function ownPiece(b, square) {
    if (b !== myBoard()) return false;
    const p = ui.squares[b][square].piece;
    if (!p) return false;
    return mySide() === 0 ? p[0] === p[0].toUpperCase() : p[0] === p[0].toLowerCase();
  }

  // Tries the selected piece (or pocket piece) to a square: a promotion
  // asks for the piece first.
  function tryMove(sel, to) {
    const moves = legalFrom(sel).filter(m => m.slice(2, 4) === to);
    if (!moves.length) {
      if (myTurn() && sel) say('That is no legal move.', true);
      return false;
    }
    if (moves.length > 1 || moves[0].length === 5) {
      askPromotion(moves);
      return true;
    }
    sendMove(moves[0]);
    return true;
  }

  function askPromotion(moves) {
    promo.textContent = '';
    promo.appendChild(el('span', null, 'Promote to'));
    const white = mySide() === 0;
    for (const k of ['q', 'r', 'b', 'n']) {
      const m = moves.find(x => x[4] === k);
      if (!m) continue;
      const b = el('button', { type: 'button', 'data-promote': k, title: { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' }[k] });
      b.appendChild(pieceIcon(white ? k.toUpperCase() : k));
      b.addEventListener('click', () => { hidePromotion(); sendMove(m); });
      promo.appendChild(b);
    }
    const cancel = el('button', { type: 'button', class: 'cancel' }, 'cancel');
    cancel.addEventListener('click', () => { hidePromotion(); select(null); });
    promo.appendChild(cancel);
    promo.classList.remove('hidden');
  }
  function hidePromotion() { promo.classList.add('hidden'); }

  function sendMove(m) {
    ui.selected = null;
    act({ type: 'move', move: m });
    draw();
  }

  // Pointer handling: a press on one's own piece or pocket selects it and
  // starts a drag; letting go over a legal square moves there, letting go
  // where it was pressed leaves it selected for a click on the target.
  let drag = null;
  function pointerDown(ev, target) {
    if (!seated || !ui.state || ev.button !== 0) return;
    ev.preventDefault();
    hidePromotion();
    if (target.drop) {
      if (target.b !== myBoard() || target.side !== mySide()) return;
      const p = ui.pockets.find(x => x.b === target.b && x.side === target.side && x.kind === target.drop);
      if (!p || !p.count) return;
      startDrag(ev, { drop: target.drop }, p.el.firstChild);
      return;
    }
    if (target.b !== myBoard()) return;
    const sel = ui.selected;
    if (sel && !(target.square === sel.square) && !ownPiece(target.b, target.square)) {
      tryMove(sel, target.square);
      if (ui.selected === sel) select(null);
      return;
    }
    if (!ownPiece(target.b, target.square)) {
      select(null);
      return;
    }
    startDrag(ev, { square: target.square }, ui.squares[target.b][target.square].icon);
  }

  function startDrag(ev, sel, icon) {
    const again = ui.selected && ui.selected.square && ui.selected.square === sel.square;
    select(sel);
    const ghost = icon.cloneNode(true);
    ghost.classList.remove('hidden');
    ghost.classList.add('drag-ghost');
    const size = ui.squares[myBoard()].a1.el.getBoundingClientRect().width;
    ghost.style.width = ghost.style.height = size + 'px';
    document.body.appendChild(ghost);
    drag = { sel: sel, ghost: ghost, size: size, x: ev.clientX, y: ev.clientY, moved: false, again: again };
    moveGhost(ev);
    if (sel.square) ui.squares[myBoard()][sel.square].icon.classList.add('lifted');
  }

  function moveGhost(ev) {
    drag.ghost.style.left = (ev.clientX - drag.size / 2) + 'px';
    drag.ghost.style.top = (ev.clientY - drag.size / 2) + 'px';
    if (Math.abs(ev.clientX - drag.x) + Math.abs(ev.clientY - drag.y) > 4) drag.moved = true;
  }

  function squareAt(x, y) {
    const hit = document.elementFromPoint(x, y);
    const cell = hit && hit.closest ? hit.closest('.sq') : null;
    if (!cell) return null;
    const [bl, name] = cell.getAttribute('data-square').split(':');
    return { b: bl === 'B' ? 1 : 0, square: name };
  }

  document.addEventListener('pointermove', function (ev) {
    if (drag) moveGhost(ev);
  });
  document.addEventListener('pointerup', function (ev) {
    if (!drag) return;
    const d = drag;
    drag = null;
    d.ghost.remove();
    for (const name in ui.squares[myBoard()]) ui.squares[myBoard()][name].icon.classList.remove('lifted');
    const at = squareAt(ev.clientX, ev.clientY);
    if (at && at.b === myBoard() && at.square !== d.sel.square) {
      if (!tryMove(d.sel, at.square)) select(null);
      return;
    }
    // A click on a piece that was selected already puts it down again.
    if (!d.moved && d.again) select(null);
  });
  document.addEventListener('keydown', function (ev) {
    if (ev.key === 'Escape') {
      hidePromotion();
      select(null);
    }
  });

  // ---- Talking to the server ------------------------------------------------
  function act(msg) {
    if (!ui.ws || ui.ws.readyState !== WebSocket.OPEN) {
      say('Not connected to the server.', true);
      return;
    }
    ui.ws.send(JSON.stringify(msg));
  }

  function connect() {
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws' +
      (token ? '?token=' + encodeURIComponent(token) : '');
    const ws = new WebSocket(url);
    ui.ws = ws;
    ws.addEventListener('open', function () {
      ui.retry = 0;
      conn.textContent = seated ? 'connected' : 'connected (watching: no seat token)';
      conn.classList.remove('bad');
    });
    ws.addEventListener('message', function (ev) {
      let msg;
      try { msg = JSON.parse(ev.data); } catch (e) { return; }
      if (msg.type === 'state') {
        ui.state = msg;
        ui.receivedAt = performance.now();
        if (!msg.legal.length) ui.selected = null;
        draw();
      } else if (msg.type === 'error') {
        say(msg.reason, true);
      } else if (msg.type === 'ok') {
        if (msg.of === 'tell') say('Told your partner.', false);
        else if (msg.of === 'new') say('A new game is being set up.', false);
        else say('', false);
      }
    });
    ws.addEventListener('close', function () {
      conn.textContent = 'disconnected; trying again\u2026';
      conn.classList.add('bad');
      ui.retry = Math.min(5000, ui.retry ? ui.retry * 2 : 250);
      setTimeout(connect, ui.retry);
    });
  }
  connect();
})();
