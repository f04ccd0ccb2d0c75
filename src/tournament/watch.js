// The page of a match being played (bughouse-match --serve): the score, the
// games in progress, live, all of them or one with its moves, scores and
// talk, and the last games finished. It only watches: nothing on it sends
// a move or a message, and the server would refuse one.
'use strict';

(function () {
  const root = document.getElementById('watch');
  const el = quarloEl;
  const match = { event: '', score: [], finished: [], games: [], now: 0 };
  // By slot: the game's state, when it came (performance.now() less the
  // time it had been on the way), and what draws it.
  const slots = [];
  let ws = null, retry = 0;

  const head = el('header');
  const title = el('h1', null, 'Bughouse match');
  const conn = el('span', { class: 'conn', id: 'conn' }, 'connecting\u2026');
  head.append(title, conn);
  const scoreBox = el('div', { class: 'score-lines', id: 'score' });
  const nav = el('div', { class: 'game-tabs', id: 'tabs' });
  const liveBox = el('div', { class: 'live', id: 'live' });
  const finishedHead = el('h2', null, 'Finished games');
  const finishedBox = el('table', { class: 'finished', id: 'finished' });
  root.append(quarloPieceDefs(), head, scoreBox, nav, liveBox, finishedHead, finishedBox);

  // '#all', or '#slot=K' for one game.
  function chosen() {
    const m = location.hash.match(/^#slot=(\d+)$/);
    if (m) return Number(m[1]);
    if (location.hash === '#all') return 0;
    return match.games.length === 1 ? 1 : 0;
  }
  window.addEventListener('hashchange', () => { layout(); drawAll(); });

  function teamText(g, team) {
    const seats = team === 1 ? [0, 3] : [1, 2];
    return seats.map(s => g.names[s] || QUARLO_SEATS[s]).join(' + ');
  }

  function statusText(g) {
    if (g.ended) return g.result + ' (' + g.ending + '): ' + g.reason;
    if (!g.started) return 'starting';
    return g.moves.length + (g.moves.length === 1 ? ' move' : ' moves');
  }

  // ---- One slot's game --------------------------------------------------------
  function slotView(k, single) {
    const box = el('section', { class: 'game' + (single ? ' single' : ' compact'), 'data-slot': String(k) });
    const h = el('h2');
    const label = el('a', { href: '#slot=' + k, class: 'game-title' }, '');
    const state = el('span', { class: 'game-status' }, '');
    const teams = el('div', { class: 'teams' }, '');
    h.append(label, state);
    box.append(h, teams);
    const boards = quarloBoards({ seat: -1, press: null, evals: true });
    const v = { box: box, label: label, state: state, teams: teams, boards: boards, single: single };
    if (!single) {
      box.appendChild(boards.box);
      return v;
    }
    const body = el('div', { class: 'table' });
    const side = el('div', { class: 'side' });
    const movesBox = el('div', { class: 'moves', id: 'moves' });
    const talkBox = el('div', { class: 'talk', id: 'talk' });
    side.append(el('h3', null, 'Moves (with the mover\'s score)'), movesBox, el('h3', null, 'Partner talk'), talkBox);
    body.append(boards.box, side);
    v.graph = el('div', { class: 'graph', id: 'graph' });
    box.append(body, v.graph);
    v.moves = quarloMoveList(movesBox, true);
    v.talk = quarloTalk(talkBox, -1);
    return v;
  }

  function layout() {
    const one = chosen();
    liveBox.textContent = '';
    nav.textContent = '';
    const all = el('a', { href: '#all', class: 'tab' + (one ? '' : ' on') }, 'All games');
    nav.appendChild(all);
    for (let k = 1; k <= match.games.length; k++) {
      const g = match.games[k - 1];
      const tab = el('a', { href: '#slot=' + k, class: 'tab' + (one === k ? ' on' : ''), 'data-tab': String(k) },
        g ? 'Game ' + g.round + (g.ended ? ' (over)' : '') : 'slot ' + k);
      nav.appendChild(tab);
      slots[k] = slots[k] || { game: null, at: 0 };
      slots[k].view = null;
      if (one && one !== k) continue;
      slots[k].view = slotView(k, one === k);
      liveBox.appendChild(slots[k].view.box);
    }
    root.setAttribute('data-view', one ? 'slot' + one : 'all');
  }

  function drawSlot(k) {
    const s = slots[k];
    if (!s || !s.view) return;
    const g = s.game;
    const v = s.view;
    v.box.classList.toggle('empty', !g);
    if (!g) {
      v.label.textContent = 'No game yet';
      v.state.textContent = v.teams.textContent = '';
      return;
    }
    v.label.textContent = 'Game ' + g.round + (g.attempt > 1 ? ' (played again, attempt ' + g.attempt + ')' : '') +
      (g.pairing ? ', pairing ' + g.pairing : '');
    v.teams.textContent = teamText(g, 1) + ' vs ' + teamText(g, 2);
    v.teams.title = v.teams.textContent;
    v.state.textContent = statusText(g);
    v.box.setAttribute('data-plies', String(g.moves.length));
    v.box.setAttribute('data-ended', g.ended ? '1' : '0');
    v.boards.draw(g);
    v.boards.tick(g, performance.now() - s.at);
    if (v.single) {
      const key = g.round + '.' + g.attempt;
      v.moves.draw(g, key);
      v.talk.draw(g, key);
      drawGraph(v, g);
    }
  }

  // The match report's evaluation graph of the game so far.
  function drawGraph(v, g) {
    const plies = g.moves.map(m => {
      const p = [m[0], m[1], m[2], m[3]];
      p[10] = m[5];
      return p;
    });
    const graph = quarloEvalGraph({ plies: plies, names: g.names },
      { el: el, svgEl: quarloSvgEl, go: function () {}, seats: QUARLO_SEATS });
    graph.mark(plies.length);
    v.graph.textContent = '';
    v.graph.appendChild(graph.box);
  }

  function drawSummary() {
    title.textContent = match.event || 'Bughouse match';
    document.title = title.textContent;
    scoreBox.textContent = '';
    for (const line of match.score) scoreBox.appendChild(el('div', { class: 'score-line' }, line));
    finishedBox.textContent = '';
    const headRow = el('tr');
    for (const t of ['Game', 'WhiteA + BlackB', 'BlackA + WhiteB', 'Result (board A)', 'Moves', 'How it ended'])
      headRow.appendChild(el('th', null, t));
    finishedBox.appendChild(headRow);
    for (const f of match.finished) {
      const row = el('tr', { class: 'finished-game', 'data-round': f.round });
      const cells = [f.round + (f.pairing ? ' (' + f.pairing + ')' : ''), teamText(f, 1), teamText(f, 2), f.result,
        String(f.moves), f.ending + ': ' + f.reason];
      for (const c of cells) row.appendChild(el('td', null, c));
      finishedBox.appendChild(row);
    }
    if (!match.finished.length) {
      const row = el('tr');
      row.appendChild(el('td', { colspan: '6', class: 'muted' }, 'none yet'));
      finishedBox.appendChild(row);
    }
    root.setAttribute('data-finished', String(match.finished.length));
  }

  function drawAll() {
    drawSummary();
    for (let k = 1; k <= match.games.length; k++) drawSlot(k);
    let playing = 0;
    for (let k = 1; k <= match.games.length; k++) if (slots[k] && slots[k].game && !slots[k].game.ended) playing++;
    root.setAttribute('data-playing', String(playing));
  }

  function tick() {
    for (let k = 1; k < slots.length; k++) {
      const s = slots[k];
      if (s && s.view && s.game) s.view.boards.tick(s.game, performance.now() - s.at);
    }
  }
  setInterval(tick, 100);

  function take(g, now) {
    const k = g.slot;
    const fresh = !slots[k] || !slots[k].game || slots[k].game.round !== g.round || slots[k].game.ended !== g.ended;
    slots[k] = slots[k] || { game: null, at: 0, view: null };
    slots[k].game = g;
    slots[k].at = performance.now() - Math.max(0, now - g.at);
    match.games[k - 1] = g;
    return fresh;
  }

  function connect() {
    ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
    ws.addEventListener('open', function () {
      retry = 0;
      conn.textContent = 'connected (watching)';
      conn.classList.remove('bad');
    });
    ws.addEventListener('message', function (ev) {
      let msg;
      try { msg = JSON.parse(ev.data); } catch (e) { return; }
      if (msg.type === 'match') {
        match.event = msg.event;
        match.score = msg.score;
        match.finished = msg.finished;
        match.games = msg.games.slice();
        for (const g of msg.games) if (g) take(g, msg.now);
        layout();
        drawAll();
      } else if (msg.type === 'game') {
        // A new game in a slot, or its end, renames its tab.
        if (take(msg.game, msg.now)) {
          layout();
          drawAll();
        } else {
          drawSlot(msg.game.slot);
        }
      } else if (msg.type === 'summary') {
        match.event = msg.event;
        match.score = msg.score;
        match.finished = msg.finished;
        drawSummary();
      }
    });
    ws.addEventListener('close', function () {
      conn.textContent = 'disconnected (the match may be over); trying again\u2026';
      conn.classList.add('bad');
      retry = Math.min(5000, retry ? retry * 2 : 250);
      setTimeout(connect, retry);
    });
  }
  connect();
})();
