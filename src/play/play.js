// The bughouse table's page: both boards, the pockets, the clocks, the
// moves and the partners' talk (drawn by web/board.js) from the state the
// server sends over a WebSocket; the person's seat (the page's address
// holds its token) moves by click or drag, drops by dragging from its
// pocket.
'use strict';

(function () {
  const root = document.getElementById('play');
  const token = new URLSearchParams(location.search).get('token') || '';
  // The messages bughouse players send their partner, as engines read them.
  const TELLS = [['sit', 'sit'], ['go', 'go'], ['need P', '+p'], ['need N', '+n'], ['need B', '+b'],
    ['need R', '+r'], ['need Q', '+q'], ["don't give", '-trade'], ['hurry', 'move']];

  const el = quarloEl;
  const SEATS = QUARLO_SEATS;

  // ---- The page's parts -----------------------------------------------------
  const ui = {
    state: null, receivedAt: 0, seat: -1, built: '', boards: null, squares: [{}, {}], pockets: [],
    selected: null, ws: null, retry: 0, promo: null,
  };
  const seated = token !== '';

  const head = el('header');
  const title = el('h1', null, 'Bughouse');
  const status = el('span', { class: 'status', id: 'status' }, 'connecting\u2026');
  const conn = el('span', { class: 'conn', id: 'conn' }, '');
  head.append(title, status, conn);
  const notice = el('div', { class: 'notice', id: 'notice', role: 'status' }, '');
  const boardsBox = el('div', { class: 'boards-box' });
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
  root.append(quarloPieceDefs(), head, notice, body, promo);
  const moveList = quarloMoveList(movesBox, false);
  const talk = { seat: -2, list: null };
  if (!seated) root.classList.add('watching');

  function say(text, bad) {
    notice.textContent = text;
    notice.classList.toggle('bad', !!bad);
  }

  // ---- Boards ---------------------------------------------------------------
  function buildBoards() {
    ui.boards = quarloBoards({ seat: seated ? ui.seat : -1, press: pointerDown, evals: false });
    ui.squares = ui.boards.squares;
    ui.pockets = ui.boards.pockets;
    boardsBox.textContent = '';
    boardsBox.appendChild(ui.boards.box);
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
    ui.boards.draw(st);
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
    if (ui.state && ui.boards) ui.boards.tick(ui.state, performance.now() - ui.receivedAt);
  }
  setInterval(tick, 100);

  function drawMoves() {
    moveList.draw(ui.state, ui.state.game);
  }

  function drawTalk() {
    const me = seated ? ui.seat : -1;
    if (talk.seat !== me) {
      talk.seat = me;
      talk.list = quarloTalk(talkBox, me);
    }
    talk.list.draw(ui.state, ui.state.game + ':' + me);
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
      b.appendChild(quarloPieceIcon(white ? k.toUpperCase() : k));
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
