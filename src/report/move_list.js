// The report's move list: one row per move of both boards in played order,
// the mover's score and depth small beside the move, and the comments that
// followed it beside that. Partner talk can be hidden with one switch
// (the address keeps "&talk=0"), so the moves read as one list however much
// the engines said.
'use strict';

// g: a game of the page's data; ctx: { el, go(ply), talk, toggleTalk() }.
// Returns the list's box, its scrolling part and the move elements by ply
// (0: the start).
function quarloMoveList(g, ctx) {
  const el = ctx.el;
  const box = el('div', { class: 'move-list' });
  const tells = g.notes.filter(n => n[1]).length;
  const bar = el('div', { class: 'talk-bar' });
  const button = el('button', { type: 'button', class: 'talk-switch', 'data-talk': ctx.talk ? '1' : '0',
    title: 'show or hide the partners\' messages' },
  (ctx.talk ? 'hide' : 'show') + ' partner talk (' + tells + (tells === 1 ? ' message)' : ' messages)'));
  button.addEventListener('click', ctx.toggleTalk);
  if (tells) bar.appendChild(button);
  else bar.appendChild(el('span', { class: 'muted' }, 'no partner talk'));
  box.appendChild(bar);
  const list = el('div', { class: 'moves' });
  box.appendChild(list);
  const moves = [];
  const notes = g.notes;
  let note = 0;
  // The comments after the first k moves, into the row's last cell.
  function notesAfter(k, cell) {
    let hidden = 0;
    while (note < notes.length && notes[note][0] <= k) {
      const [, ptell, seat, clock, text] = notes[note++];
      if (!ptell) {
        cell.appendChild(el('span', { class: 'note' }, text));
      } else if (ctx.talk) {
        const n = el('span', { class: 'note ptell' });
        n.appendChild(el('span', { class: 'seat' }, seat + (clock >= 0 ? ' ' + (clock / 1000).toFixed(1) : '')));
        n.appendChild(el('span', null, text));
        cell.appendChild(n);
      } else {
        hidden++;
      }
    }
    if (hidden) cell.appendChild(el('span', { class: 'talk-count', title: hidden + ' partner messages hidden' }, '\u2026' + hidden));
  }
  function row(mv, evalText) {
    const r = el('div', { class: 'mvrow' });
    r.appendChild(mv);
    r.appendChild(el('span', { class: 'ev' }, evalText));
    const cell = el('div', { class: 'notes' });
    r.appendChild(cell);
    list.appendChild(r);
    return cell;
  }
  const start = el('span', { class: 'mv start', 'data-ply': '0' }, 'start');
  start.addEventListener('click', () => ctx.go(0));
  moves.push(start);
  notesAfter(0, row(start, ''));
  g.plies.forEach((p, i) => {
    const [b, side, number, san] = p;
    const letter = b ? 'B' : 'A';
    const span = el('span', { class: 'mv board-' + letter, 'data-ply': String(i + 1) });
    span.appendChild(el('span', { class: 'num' }, number + (side ? letter.toLowerCase() : letter) + '.'));
    span.appendChild(document.createTextNode(' ' + san));
    span.addEventListener('click', () => ctx.go(i + 1));
    moves.push(span);
    notesAfter(i + 1, row(span, p[10] ? quarloEvalText(p[10]) : ''));
  });
  // Comments after the result's place belong to the last row; a game cut at
  // a move that cannot be played ends in a row that says where and why.
  if (note < notes.length) notesAfter(Infinity, list.lastChild.lastChild);
  if (g.error) {
    const stop = el('div', { class: 'mvrow stop' });
    stop.appendChild(el('span', { class: 'mv stop' }, 'stops'));
    stop.appendChild(el('span', { class: 'ev' }, ''));
    stop.appendChild(el('div', { class: 'notes' }, g.error));
    list.appendChild(stop);
  }
  return { box: box, list: list, moves: moves };
}
