// The report's evaluation graph: for each board, the score of every move
// that came with one, from White's point of view, against the ply of the
// game. Scores are drawn as winning chances (as lichess does), so that a
// few pawns show and a won game does not flatten the rest; mates sit at the
// edge. Clicking a point goes to its move.
'use strict';

// g: a game of the page's data; ctx: { svgEl, el, go(ply), seats: the
// seats' names }. Returns the
// graph's box and mark(ply), which moves the marker to a ply.
function quarloEvalGraph(g, ctx) {
  const box = ctx.el('div', { class: 'chart eval-chart' });
  box.appendChild(ctx.el('h3', null, 'Evaluation (White\'s view on each board)'));
  const scored = [[], []];
  g.plies.forEach((p, i) => { if (p[10]) scored[p[0]].push([i + 1, p[10]]); });
  if (!scored[0].length && !scored[1].length) {
    box.appendChild(ctx.el('p', { class: 'muted' }, 'No move of this game came with an engine score.'));
    return { box: box, mark: function () {} };
  }
  const W = 800, PANEL = 100, GAP = 14, L = 50, R = 10, T = 8, B = 22;
  const H = T + 2 * PANEL + GAP + B;
  const end = Math.max(1, g.plies.length);
  const x = ply => L + (W - L - R) * ply / end;
  // Winning chances in -1..1; a mate is the edge itself.
  const chance = e => e[0] ? Math.sign(e[1]) : 2 / (1 + Math.exp(-0.00368208 * e[1])) - 1;
  const top = b => T + b * (PANEL + GAP);
  const y = (b, c) => top(b) + PANEL / 2 * (1 - c * 0.94);
  const svg = ctx.svgEl('svg', { viewBox: '0 0 ' + W + ' ' + H, class: 'chart-svg eval-svg', role: 'img' });
  for (let b = 0; b < 2; b++) {
    svg.appendChild(ctx.svgEl('rect', { x: L, y: top(b), width: W - L - R, height: PANEL / 2, class: 'white-half' }));
    svg.appendChild(ctx.svgEl('rect', { x: L, y: top(b) + PANEL / 2, width: W - L - R, height: PANEL / 2, class: 'black-half' }));
    svg.appendChild(ctx.svgEl('rect', { x: L, y: top(b), width: W - L - R, height: PANEL, class: 'frame' }));
    for (const [cp, label] of [[0, '0'], [300, '+3'], [-300, '-3']]) {
      const yy = y(b, chance([0, cp]));
      svg.appendChild(ctx.svgEl('line', { x1: L, x2: W - R, y1: yy, y2: yy, class: cp ? 'grid' : 'zero' }));
      const t = ctx.svgEl('text', { x: L - 4, y: yy + 4, class: 'axis', 'text-anchor': 'end' });
      t.textContent = label;
      svg.appendChild(t);
    }
    const name = ctx.svgEl('text', { x: L + 4, y: top(b) + 12, class: 'axis board-name' });
    name.textContent = 'Board ' + (b ? 'B' : 'A');
    svg.appendChild(name);
    // One line for each side of the board: what each engine believed.
    for (let side = 0; side < 2; side++) {
      const pts = scored[b].filter(([ply]) => g.plies[ply - 1][1] === side)
        .map(([ply, e]) => x(ply).toFixed(1) + ',' + y(b, chance(e)).toFixed(1)).join(' ');
      svg.appendChild(ctx.svgEl('polyline', { points: pts, class: 'line eval-line seat-' + ctx.seats[2 * b + side] }));
    }
    for (const [ply, e] of scored[b]) {
      const p = g.plies[ply - 1];
      const dot = ctx.svgEl('circle', {
        cx: x(ply).toFixed(1), cy: y(b, chance(e)).toFixed(1), r: 3,
        class: 'eval-point seat-' + ctx.seats[2 * b + p[1]] + (e[0] ? ' mate' : ''),
        'data-eval-ply': String(ply), 'data-board': b ? 'B' : 'A',
      });
      const tip = ctx.svgEl('title', {});
      tip.textContent = p[2] + (b ? (p[1] ? 'b' : 'B') : (p[1] ? 'a' : 'A')) + '. ' + p[3] + ': ' + quarloEvalText(e);
      dot.appendChild(tip);
      dot.addEventListener('click', () => ctx.go(ply));
      svg.appendChild(dot);
    }
  }
  for (let k = 0; k <= 4; k++) {
    const ply = Math.round(end * k / 4);
    const t = ctx.svgEl('text', { x: x(ply), y: H - 6, class: 'axis', 'text-anchor': k ? k < 4 ? 'middle' : 'end' : 'start' });
    t.textContent = 'ply ' + ply;
    svg.appendChild(t);
  }
  const marker = ctx.svgEl('line', { x1: L, x2: L, y1: T, y2: H - B, class: 'mark eval-mark', 'data-ply': '0' });
  svg.appendChild(marker);
  box.appendChild(svg);
  const legend = ctx.el('div', { class: 'legend' });
  ctx.seats.forEach((s, seat) => {
    const item = ctx.el('span', { class: 'key seat-' + s });
    item.appendChild(ctx.el('i'));
    item.appendChild(document.createTextNode(s + ' ' + (g.names[seat] || '')));
    legend.appendChild(item);
  });
  box.appendChild(legend);
  box.appendChild(ctx.el('p', { class: 'muted' }, 'Each point is the score of the last complete thinking line the ' +
    'mover printed before its move, one line for each seat; mates lie on the edge. Click a point to go to its move.'));
  return {
    box: box,
    mark: function (ply) {
      const xv = x(ply).toFixed(1);
      marker.setAttribute('x1', xv);
      marker.setAttribute('x2', xv);
      marker.setAttribute('data-ply', String(ply));
    },
  };
}

// "+0.35/12", "-1.20", "#3/20", "#-2" for a move's [mate, value, depth].
function quarloEvalText(e) {
  const score = e[0] ? '#' + e[1] : (e[1] > 0 ? '+' : e[1] < 0 ? '-' : '') + (Math.abs(e[1]) / 100).toFixed(2);
  return e[2] > 0 ? score + '/' + e[2] : score;
}
