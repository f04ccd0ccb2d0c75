// The match report's page: draws the match summary, the list of games and
// a two-board viewer from the data the runner put into the page. Every text
// from the games goes in through textContent, never as markup.
'use strict';

(function () {
  const data = JSON.parse(document.getElementById('match-data').textContent);
  const root = document.getElementById('report');
  const SVG = 'http://www.w3.org/2000/svg';
  const FILES = 'abcdefgh';
  const SEATS = ['WhiteA', 'BlackA', 'WhiteB', 'BlackB'];
  const HAND_KINDS = ['P', 'N', 'B', 'R', 'Q'];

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

  // ---- Times ----------------------------------------------------------------
  function clockText(ms) {
    if (ms === null || ms < 0) return '-';
    const tenths = Math.floor(ms / 100);
    const m = Math.floor(tenths / 600);
    const s = (tenths % 600) / 10;
    return m + ':' + (s < 10 ? '0' : '') + s.toFixed(1);
  }
  function secondsText(ms) {
    if (ms === null || ms < 0) return '-';
    return (ms / 1000).toFixed(3);
  }

  // ---- The match page -------------------------------------------------------
  function table(head, rows, cls) {
    const t = el('table', cls ? { class: cls } : null);
    const tr = el('tr');
    for (const h of head) tr.appendChild(el('th', null, h));
    t.appendChild(el('thead')).appendChild(tr);
    const body = el('tbody');
    for (const r of rows) {
      const row = el('tr');
      for (const c of r) row.appendChild(el('td', null, c));
      body.appendChild(row);
    }
    t.appendChild(body);
    return t;
  }

  function pageHeader() {
    const head = el('header');
    head.appendChild(el('h1', null, data.title));
    head.appendChild(el('span', { class: 'score' }, data.score));
    if (data.running) head.appendChild(el('span', { class: 'live' }, 'match running: this page reloads every 10 seconds'));
    return head;
  }

  function matchSection() {
    const sec = el('section', { id: 'match' });
    sec.appendChild(el('h2', null, data.tournament ? 'Tournament' : 'Match'));
    const teams = el('div', { class: 'teams' });
    for (const team of data.teams) {
      const box = el('div', { class: 'team' });
      box.appendChild(el('h2', null, team.label));
      const ul = el('ul');
      for (const e of team.engines) {
        const li = el('li');
        li.appendChild(el('strong', null, e.name || '?'));
        if (e.command) li.appendChild(el('code', { class: 'command' }, e.command));
        for (const s of e.settings) li.appendChild(el('code', { class: 'setting' }, s));
        ul.appendChild(li);
      }
      box.appendChild(ul);
      teams.appendChild(box);
    }
    sec.appendChild(teams);
    const dl = el('dl', { class: 'stats' });
    const facts = [['Control', data.control], ['Score', data.score]].concat(data.stats);
    for (const [k, v] of facts) {
      if (!v) continue;
      dl.appendChild(el('dt', null, k));
      dl.appendChild(el('dd', null, v));
    }
    sec.appendChild(dl);
    const t = data.tournament;
    if (t) {
      sec.appendChild(el('h2', null, 'Pairings'));
      sec.appendChild(table(t.pairings.head, t.pairings.rows, 'pairings'));
      sec.appendChild(el('h2', null, 'Cross table'));
      sec.appendChild(table(t.cross.head, t.cross.rows, 'cross'));
      sec.appendChild(el('h2', null, 'Ranking'));
      sec.appendChild(table(t.ranking.head, t.ranking.rows, 'ranking'));
    }
    if (data.endings.rows.length) {
      sec.appendChild(el('h2', null, t ? 'How the games ended, by team' : 'How the games ended'));
      sec.appendChild(table(data.endings.head, data.endings.rows, 'endings'));
    }
    for (const n of data.notes) sec.appendChild(el('p', { class: 'warning' }, n));
    return sec;
  }

  function gamesSection() {
    const sec = el('section', { id: 'games' });
    sec.appendChild(el('h2', null, 'Games'));
    const pairings = !!data.tournament;
    const head = ['#', 'pair', 'team 1 (A White, B Black)', 'team 2 (A Black, B White)', 'opening', 'result', 'ending', 'plies (A + B)'];
    if (pairings) head.splice(1, 0, 'pairing');
    const t = table(head, [], 'games');
    const body = t.querySelector('tbody');
    for (const g of data.games) {
      const row = el('tr', { 'data-game': g.n });
      const link = el('a', { href: '#game=' + g.n + '&ply=0' }, String(g.n));
      row.appendChild(el('td')).appendChild(link);
      if (pairings) row.appendChild(el('td', null, g.pairing || ''));
      row.appendChild(el('td', null, g.pair || g.round));
      row.appendChild(el('td', null, g.names[0] + ' + ' + g.names[3]));
      row.appendChild(el('td', null, g.names[1] + ' + ' + g.names[2]));
      row.appendChild(el('td', null, g.opening || 'start position'));
      row.appendChild(el('td', null, g.result));
      row.appendChild(el('td', null, g.reason ? g.ending + ': ' + g.reason : g.ending));
      row.appendChild(el('td', null, (g.length[0] + g.length[1]) + ' (' + g.length[0] + ' + ' + g.length[1] + ')'));
      row.addEventListener('click', function (ev) {
        if (ev.target.tagName !== 'A') go(g.n, 0, true);
      });
      body.appendChild(row);
    }
    sec.appendChild(t);
    return sec;
  }

  // ---- A game's positions, ply by ply ---------------------------------------
  function squareIndex(name) {
    return (name.charCodeAt(1) - 49) * 8 + (name.charCodeAt(0) - 97);
  }
  function handCounts(text) {
    const h = { P: 0, N: 0, B: 0, R: 0, Q: 0 };
    for (const c of text) h[c.toUpperCase()]++;
    return h;
  }

  // Each seat's clock at the start: its own control under time odds.
  function startClocks(g) {
    return g.bases ? g.bases.slice() : [g.base, g.base, g.base, g.base];
  }

  // Axis marks at round values: the smallest step of a clock's usual
  // divisions that needs no more than six marks up to top (milliseconds).
  function roundTicks(top) {
    const steps = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200].map(s => s * 1000);
    let step = steps[steps.length - 1];
    for (const s of steps) if (top / s <= 6) { step = s; break; }
    while (top / step > 6) step *= 2;
    const ticks = [];
    for (let v = 0; v <= top + 1e-6; v += step) ticks.push(v);
    return ticks;
  }

  // Each state: squares of both boards, hands [board][side], clocks by seat,
  // the last move and check of each board, the side to move on each board.
  function buildStates(g) {
    const squares = [new Array(64).fill(''), new Array(64).fill('')];
    for (let b = 0; b < 2; b++) {
      if (!g.start[b]) continue;
      for (const w of g.start[b].split(' ')) squares[b][squareIndex(w)] = w.slice(2);
    }
    let state = {
      squares: squares,
      hands: [[handCounts(g.hands[0][0]), handCounts(g.hands[0][1])], [handCounts(g.hands[1][0]), handCounts(g.hands[1][1])]],
      clocks: startClocks(g).map(c => (c >= 0 ? c : null)),
      last: [null, null],
      check: [false, false],
      toMove: [0, 0],
    };
    // Who moves first on each board: the first mover there.
    for (let b = 0; b < 2; b++) {
      const first = g.plies.find(p => p[0] === b);
      if (first) state.toMove[b] = first[1];
    }
    const states = [state];
    for (const p of g.plies) {
      const [b, side, , , clock, from, to, check, changes, hands] = p;
      const next = {
        squares: state.squares.slice(),
        hands: state.hands.slice(),
        clocks: state.clocks.slice(),
        last: state.last.slice(),
        check: state.check.slice(),
        toMove: state.toMove.slice(),
      };
      next.squares[b] = state.squares[b].slice();
      if (changes) for (const w of changes.split(' ')) next.squares[b][squareIndex(w)] = w.slice(2).replace('.', '');
      for (const [hb, white, black] of hands) next.hands[hb] = [handCounts(white), handCounts(black)];
      if (clock >= 0) next.clocks[2 * b + side] = clock;
      next.last[b] = [from, to];
      next.check[b] = !!check;
      next.toMove[b] = 1 - side;
      states.push(next);
      state = next;
    }
    // A flag has fallen: the loser's clock is out at the end.
    if (g.loser && g.loser.how === 'time') state.clocks[g.loser.seat] = 0;
    return states;
  }

  // ---- The viewer -----------------------------------------------------------
  const view = { game: 0, ply: 0, flip: false, talk: true, states: null, squares: [{}, {}], pockets: [], clocks: [], moves: [], chartMark: null, evalGraph: null, moveBox: null };
  let viewer = null;

  // The seat shown at the bottom of board b: A has White there, B Black
  // (team 1 sits at the bottom); the button turns both.
  function bottomSide(b) {
    const side = b === 0 ? 0 : 1;
    return view.flip ? 1 - side : side;
  }

  function playerStrip(b, side, g) {
    const seat = 2 * b + side;
    const strip = el('div', { class: 'player ' + (side ? 'black' : 'white') });
    const name = el('div', { class: 'name' });
    name.appendChild(el('span', { class: 'seat' }, SEATS[seat]));
    name.appendChild(el('span', null, g.names[seat] || '?'));
    strip.appendChild(name);
    const clock = el('div', { class: 'clock', 'data-clock': SEATS[seat], 'data-value': '-' }, '-');
    view.clocks[seat] = clock;
    strip.appendChild(clock);
    const pocket = el('div', { class: 'pocket' });
    for (const k of HAND_KINDS) {
      const letter = side ? k.toLowerCase() : k;
      const slot = el('div', { class: 'pk empty', 'data-pocket': (b ? 'B' : 'A') + ':' + (side ? 'black' : 'white') + ':' + k, 'data-count': '0' });
      slot.appendChild(pieceIcon(letter));
      slot.appendChild(el('span', { class: 'count' }, ''));
      view.pockets.push({ el: slot, b: b, side: side, kind: k, count: 0 });
      pocket.appendChild(slot);
    }
    strip.appendChild(pocket);
    return strip;
  }

  function boardGrid(b) {
    const grid = el('div', { class: 'board', 'data-board': b ? 'B' : 'A' });
    const whiteBottom = bottomSide(b) === 0;
    view.squares[b] = {};
    for (let row = 0; row < 8; row++) {
      for (let col = 0; col < 8; col++) {
        const rank = whiteBottom ? 7 - row : row;
        const file = whiteBottom ? col : 7 - col;
        const name = FILES[file] + (rank + 1);
        const cell = el('div', { class: 'sq ' + ((rank + file) % 2 ? 'light' : 'dark'), 'data-square': (b ? 'B:' : 'A:') + name, 'data-piece': '' });
        if (row === 7) cell.appendChild(el('span', { class: 'coord file' }, FILES[file]));
        if (col === 0) cell.appendChild(el('span', { class: 'coord rank' }, String(rank + 1)));
        // Every square has its drawing from the start, hidden while empty.
        const icon = pieceIcon('P');
        icon.classList.add('hidden');
        cell.appendChild(icon);
        view.squares[b][name] = { el: cell, piece: '', icon: icon, index: rank * 8 + file };
        grid.appendChild(cell);
      }
    }
    return grid;
  }

  function boardsBox(g) {
    const box = el('div', { class: 'boards' });
    view.pockets = [];
    view.clocks = [];
    for (let b = 0; b < 2; b++) {
      const wrap = el('div', { class: 'board-wrap' });
      wrap.appendChild(el('h3', null, 'Board ' + (b ? 'B' : 'A')));
      const bottom = bottomSide(b);
      wrap.appendChild(playerStrip(b, 1 - bottom, g));
      wrap.appendChild(boardGrid(b));
      wrap.appendChild(playerStrip(b, bottom, g));
      box.appendChild(wrap);
    }
    return box;
  }

  // The clock chart: each board's elapsed time from its clocks (the two
  // starting clocks minus the two clocks, plus the increments), the four
  // clocks against it.
  function clockChart(g) {
    const box = el('div', { class: 'chart' });
    box.appendChild(el('h3', null, 'Clocks'));
    if (!(g.base > 0)) {
      box.appendChild(el('p', { class: 'muted' }, 'No time control given: no clock chart.'));
      return box;
    }
    const bases = startClocks(g).map(c => (c >= 0 ? c : g.base));
    const clocks = bases.slice();
    const moves = [0, 0];
    const series = bases.map(c => [[0, c]]);
    const plyTime = [0];
    let end = 1;
    for (const p of g.plies) {
      const [b, side, , , clock] = p;
      if (clock >= 0) clocks[2 * b + side] = clock;
      moves[b]++;
      const t = bases[2 * b] - clocks[2 * b] + bases[2 * b + 1] - clocks[2 * b + 1] + g.inc * moves[b];
      plyTime.push(t);
      end = Math.max(end, t);
      series[2 * b].push([t, clocks[2 * b]]);
      series[2 * b + 1].push([t, clocks[2 * b + 1]]);
    }
    // The game ran on after a board's last move: its side on move used
    // that time (a sit, or a flag falling), its opponent's clock stood.
    const lastT = [0, 0];
    g.plies.forEach((p, i) => { lastT[p[0]] = plyTime[i + 1]; });
    const toMove = [0, 0];
    for (const p of g.plies) toMove[p[0]] = 1 - p[1];
    for (let b = 0; b < 2; b++) {
      if (lastT[b] >= end) continue;
      const mover = 2 * b + toMove[b];
      series[mover].push([end, Math.max(0, clocks[mover] - (end - lastT[b]))]);
      series[2 * b + 1 - toMove[b]].push([end, clocks[2 * b + 1 - toMove[b]]]);
    }
    let top = Math.max.apply(null, bases);
    for (const s of series) for (const pt of s) top = Math.max(top, pt[1]);
    const W = 800, H = 220, L = 50, R = 10, T = 10, B = 28;
    const x = t => L + (W - L - R) * t / end;
    const y = v => T + (H - T - B) * (1 - Math.max(0, v) / top);
    const svg = svgEl('svg', { viewBox: '0 0 ' + W + ' ' + H, class: 'chart-svg', role: 'img' });
    svg.appendChild(svgEl('rect', { x: L, y: T, width: W - L - R, height: H - T - B, class: 'frame' }));
    for (const v of roundTicks(top)) {
      svg.appendChild(svgEl('line', { x1: L, x2: W - R, y1: y(v), y2: y(v), class: 'grid' }));
      const label = svgEl('text', { x: L - 4, y: y(v) + 4, class: 'axis', 'text-anchor': 'end' });
      label.textContent = clockText(v).replace(/\.\d$/, '');
      svg.appendChild(label);
    }
    for (const t of roundTicks(end)) {
      const label = svgEl('text', { x: x(t), y: H - 8, class: 'axis', 'text-anchor': 'middle' });
      label.textContent = clockText(t).replace(/\.\d$/, '');
      svg.appendChild(label);
    }
    series.forEach((s, seat) => {
      const pts = s.map(pt => x(pt[0]).toFixed(1) + ',' + y(pt[1]).toFixed(1)).join(' ');
      svg.appendChild(svgEl('polyline', { points: pts, class: 'line seat-' + SEATS[seat] }));
    });
    const mark = svgEl('line', { x1: L, x2: L, y1: T, y2: H - B, class: 'mark' });
    svg.appendChild(mark);
    view.chartMark = { el: mark, times: plyTime, x: x };
    box.appendChild(svg);
    const legend = el('div', { class: 'legend' });
    SEATS.forEach((s, seat) => {
      const item = el('span', { class: 'key seat-' + s });
      item.appendChild(el('i'));
      item.appendChild(document.createTextNode(s + ' ' + (g.names[seat] || '')));
      legend.appendChild(item);
    });
    box.appendChild(legend);
    box.appendChild(el('p', { class: 'muted' }, 'Time on each board from its clocks; a line falling while its opponent\'s stands is a side thinking (or sitting).'));
    return box;
  }

  function buildViewer() {
    const g = data.games[view.game - 1];
    const sec = el('section', { id: 'viewer', 'data-game': String(g.n) });
    const head = el('div', { class: 'viewer-head' });
    head.appendChild(el('h2', null, 'Game ' + g.n + (g.round ? ' (round ' + g.round + ')' : '')));
    head.appendChild(el('span', { class: 'result' }, g.result + ', ' + (g.reason ? g.ending + ': ' + g.reason : g.ending)));
    if (g.loser) {
      const who = SEATS[g.loser.seat] + (g.names[g.loser.seat] ? ' (' + g.names[g.loser.seat] + ')' : '');
      head.appendChild(el('span', { class: 'loser' }, who + (g.loser.how === 'time' ? ' lost on time' : ' was checkmated') +
        ' on board ' + (g.loser.board ? 'B' : 'A')));
    }
    sec.appendChild(head);
    const controls = el('div', { class: 'controls' });
    const buttons = [['|\u25c0', 'first move (Home)', () => go(view.game, 0, true)],
      ['\u25c0', 'back (left arrow)', () => go(view.game, view.ply - 1, true)],
      ['\u25b6', 'forward (right arrow)', () => go(view.game, view.ply + 1, true)],
      ['\u25b6|', 'last move (End)', () => go(view.game, g.plies.length, true)],
      ['\u21c5 turn boards', 'turn both boards', () => { view.flip = !view.flip; rebuild(); }]];
    for (const [label, title, fn] of buttons) {
      const btn = el('button', { type: 'button', title: title }, label);
      btn.addEventListener('click', fn);
      controls.appendChild(btn);
    }
    const where = el('span', { class: 'where' });
    controls.appendChild(where);
    view.where = where;
    sec.appendChild(controls);
    if (g.error) sec.appendChild(el('p', { class: 'warning' }, 'The replay stops at ' + g.error));
    const body = el('div', { class: 'viewer-body' });
    body.appendChild(boardsBox(g));
    const side = el('div', { class: 'side' });
    const list = quarloMoveList(g, { el: el, go: ply => go(view.game, ply, true), talk: view.talk,
      toggleTalk: () => { view.talk = !view.talk; rebuild(); } });
    view.moves = list.moves;
    view.moveBox = list.list;
    side.appendChild(list.box);
    body.appendChild(side);
    sec.appendChild(body);
    sec.appendChild(clockChart(g));
    view.evalGraph = quarloEvalGraph(g, { el: el, svgEl: svgEl, go: ply => go(view.game, ply, true), seats: SEATS });
    sec.appendChild(view.evalGraph.box);
    const tags = el('details', { class: 'tags' });
    tags.appendChild(el('summary', null, 'PGN tags'));
    tags.appendChild(table(['tag', 'value'], g.tags));
    sec.appendChild(tags);
    return sec;
  }

  function rebuild() {
    const fresh = buildViewer();
    if (viewer) viewer.replaceWith(fresh); else root.insertBefore(fresh, viewerPlace);
    viewer = fresh;
    for (const row of document.querySelectorAll('tr[data-game]'))
      row.classList.toggle('current', row.getAttribute('data-game') === String(view.game));
    draw();
    setHash();
  }

  let curMove = null;
  const marked = [];
  function draw() {
    const g = data.games[view.game - 1];
    const st = view.states[view.ply];
    for (let b = 0; b < 2; b++) {
      const sqs = view.squares[b];
      const cells = st.squares[b];
      for (const name in sqs) {
        const s = sqs[name];
        const piece = cells[s.index];
        if (piece === s.piece) continue;
        s.piece = piece;
        s.el.setAttribute('data-piece', piece);
        // One drawing per square, pointed at the piece that stands there.
        if (piece) {
          const colour = piece[0] === piece[0].toUpperCase() ? 'w' : 'b';
          s.icon.firstChild.setAttribute('href', '#piece-' + colour + piece[0].toUpperCase());
        }
        s.icon.classList.toggle('hidden', !piece);
        s.icon.classList.toggle('promoted', piece.length > 1);
      }
    }
    for (const m of marked) m.classList.remove('last', 'check');
    marked.length = 0;
    for (let b = 0; b < 2; b++) {
      const last = st.last[b];
      if (last) {
        for (const name of last) {
          if (!name) continue;
          const s = view.squares[b][name].el;
          s.classList.add('last');
          marked.push(s);
        }
      }
      if (st.check[b]) {
        const king = st.toMove[b] === 0 ? 'K' : 'k';
        for (const name in view.squares[b]) {
          if (view.squares[b][name].piece === king) {
            const s = view.squares[b][name].el;
            s.classList.add('check');
            marked.push(s);
          }
        }
      }
    }
    for (const p of view.pockets) {
      const n = st.hands[p.b][p.side][p.kind];
      if (n === p.count) continue;
      p.count = n;
      p.el.setAttribute('data-count', String(n));
      p.el.classList.toggle('empty', n === 0);
      p.el.lastChild.textContent = n > 1 ? String(n) : '';
    }
    for (let seat = 0; seat < 4; seat++) {
      const c = view.clocks[seat];
      const v = st.clocks[seat];
      const text = secondsText(v);
      if (c.getAttribute('data-value') !== text) {
        c.setAttribute('data-value', text);
        c.textContent = clockText(v);
      }
      c.classList.toggle('running', st.toMove[seat >> 1] === (seat & 1) && view.ply < g.plies.length);
    }
    if (curMove) curMove.classList.remove('cur');
    curMove = view.moves[view.ply];
    if (curMove) {
      curMove.classList.add('cur');
      const list = view.moveBox;
      const top = curMove.offsetTop - list.offsetTop;
      if (top < list.scrollTop || top > list.scrollTop + list.clientHeight - curMove.offsetHeight)
        list.scrollTop = Math.max(0, top - list.clientHeight / 2);
    }
    if (view.chartMark) {
      const xv = view.chartMark.x(view.chartMark.times[view.ply] || 0).toFixed(1);
      view.chartMark.el.setAttribute('x1', xv);
      view.chartMark.el.setAttribute('x2', xv);
    }
    if (view.evalGraph) view.evalGraph.mark(view.ply);
    const p = g.plies[view.ply - 1];
    view.where.textContent = 'ply ' + view.ply + ' of ' + g.plies.length +
      (p ? ': ' + p[2] + (p[0] ? (p[1] ? 'b' : 'B') : (p[1] ? 'a' : 'A')) + '. ' + p[3] : '');
    viewer.setAttribute('data-ply', String(view.ply));
  }

  // The address follows the view a moment later: a browser limits how often
  // a page may rewrite it, and a held arrow key steps faster than that.
  let hashTimer = 0;
  function setHash() {
    if (hashTimer) return;
    hashTimer = setTimeout(function () {
      hashTimer = 0;
      const h = '#game=' + view.game + '&ply=' + view.ply + (view.flip ? '&flip=1' : '') + (view.talk ? '' : '&talk=0');
      if (location.hash !== h) history.replaceState(null, '', h);
    }, 100);
  }

  function go(game, ply, updateHash) {
    if (!data.games.length) return;
    game = Math.min(Math.max(1, game | 0), data.games.length);
    const g = data.games[game - 1];
    ply = Math.min(Math.max(0, ply | 0), g.plies.length);
    if (game !== view.game || !viewer) {
      view.game = game;
      view.ply = ply;
      view.states = buildStates(g);
      rebuild();
    } else {
      view.ply = ply;
      draw();
    }
    if (updateHash) setHash();
  }

  function readHash() {
    const q = {};
    for (const part of location.hash.replace(/^#/, '').split('&')) {
      const [k, v] = part.split('=');
      if (k) q[k] = v;
    }
    return q;
  }

  function fromHash() {
    const q = readHash();
    const flip = q.flip === '1';
    const talk = q.talk !== '0';
    const game = parseInt(q.game, 10) || (view.game || 1);
    const ply = parseInt(q.ply, 10) || 0;
    if ((flip !== view.flip || talk !== view.talk) && viewer) view.game = 0;
    view.flip = flip;
    view.talk = talk;
    go(game, ply, false);
    return q;
  }

  // ---- Start ----------------------------------------------------------------
  document.title = data.title + (data.running ? ' (running)' : '');
  root.appendChild(pieceDefs());
  root.appendChild(pageHeader());
  if (!data.games.length) root.appendChild(el('p', { class: 'muted' }, 'No games yet.'));
  // The viewer comes first, so that a link to a moment opens on it.
  const viewerPlace = root.appendChild(matchSection());
  root.appendChild(gamesSection());
  const benchSteps = parseInt(readHash().bench, 10);
  fromHash();
  // Time from the start of loading until the page was drawn, for the figures.
  root.setAttribute('data-drawn-ms', performance.now().toFixed(1));
  window.addEventListener('hashchange', fromHash);
  document.addEventListener('keydown', function (ev) {
    if (!viewer || ev.altKey || ev.ctrlKey || ev.metaKey) return;
    const g = data.games[view.game - 1];
    const keys = { ArrowLeft: view.ply - 1, ArrowRight: view.ply + 1, Home: 0, End: g.plies.length };
    if (!(ev.key in keys)) return;
    ev.preventDefault();
    go(view.game, keys[ev.key], true);
  });

  // While the match runs the page reloads itself; the address keeps the
  // game and move, the session the scroll position.
  if (data.running) {
    try {
      const y = sessionStorage.getItem('report-scroll');
      if (y !== null) window.scrollTo(0, parseFloat(y));
    } catch (e) { /* storage may be off for files */ }
    setTimeout(function () {
      try { sessionStorage.setItem('report-scroll', String(window.scrollY)); } catch (e) { /* see above */ }
      location.reload();
    }, 10000);
  }

  // "#...&bench=N": N steps forward through the game, timed, for the
  // benchmark script; the figures go into the page.
  if (benchSteps > 0 && viewer) {
    const n = benchSteps;
    const times = [];
    go(view.game, 0, true);
    for (let i = 0; i < n; i++) {
      const g = data.games[view.game - 1];
      const next = view.ply >= g.plies.length ? 0 : view.ply + 1;
      const t0 = performance.now();
      go(view.game, next, true);
      void viewer.offsetHeight;  // include the layout the step causes
      times.push(performance.now() - t0);
    }
    root.appendChild(el('pre', { id: 'bench', 'data-steps': times.map(t => t.toFixed(3)).join(' ') }));
  }
})();
