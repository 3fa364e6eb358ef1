// tavrin in the browser: the window's controls, the reveal of a run's table
// column by column, Compare, the examples, copies and downloads, and the
// permalink. Every run is computed by the server, as tavrin-cli computes it.

import { download } from './download.js';
import { Editor } from './editor.js';
import { cutGrid, gridOf, statisticsLine, toCsv, toHtmlTable, toSvg, toTsv } from './diagram.js';
import { paint } from './look.js';
import { decode, encode, OPTION_NAMES } from './permalink.js';

const $ = (id) => document.getElementById(id);

const LEGEND = [
  { text: '-- FORWARDED INSTRUCTIONS', color: '#ffff00' },
  { text: '-- FLUSHED INSTRUCTIONS', color: '#ff8c00' },
  { text: '-- DELAYED INSTRUCTIONS', color: '#2e8b57' },
  { text: '-- PREDICTED INSTRUCTIONS', color: '#9932cc' },
];
const MIN_SPEED = 0.5;
const MAX_SPEED = 20;

const editor = new Editor($('program'), $('backdrop'), $('gutter'), $('invalid-list'));
const boxes = Object.fromEntries(OPTION_NAMES.map((n) => [n, $(n)]));

// The reveal: the run shown, the last column revealed (-1 for none), paused or running.
const reveal = { run: null, last: -1, paused: false, timer: 0 };
let examples = [];
let runNumber = 0;
let runsShown = 0;

function options() {
  return Object.fromEntries(OPTION_NAMES.map((n) => [n, boxes[n].checked]));
}

function state() {
  return { program: editor.text, options: options(), layout: $('layout').value, lite: $('lite').checked };
}

function highContrast() {
  return $('high-contrast').checked;
}

function say(text) {
  $('status').textContent = text;
}

// The address follows the editor and the options; nothing is sent for it.
function keepAddress() {
  history.replaceState(null, '', encode(state()));
}

function speed() {
  const v = parseFloat($('speed').value);
  return Number.isFinite(v) ? Math.min(MAX_SPEED, Math.max(MIN_SPEED, v)) : 5;
}

function restartClock() {
  clearInterval(reveal.timer);
  reveal.timer = setInterval(tick, Math.round(1000 / speed()));
}

function setPaused(paused) {
  reveal.paused = paused;
  $('pause').textContent = paused ? 'Resume' : 'Pause';
}

function columns() {
  return reveal.run ? reveal.run.columns : 0;
}

function tick() {
  if (!reveal.paused && reveal.last + 1 < columns()) showUpTo(reveal.last + 1);
}

function step() {
  setPaused(true);
  if (reveal.last + 1 < columns()) showUpTo(reveal.last + 1);
}

function stepBack() {
  setPaused(true);
  if (reveal.last >= 0) showUpTo(reveal.last - 1);
}

function showAll() {
  if (reveal.run) showUpTo(columns() - 1);
}

function togglePause() {
  setPaused(!reveal.paused);
}

// --- the table -------------------------------------------------------------

function sentenceOf(cell) {
  return cell.why || '';
}

function buildTable(run) {
  const table = $('pipeline');
  table.replaceChildren();
  const grid = gridOf(run);
  const caption = table.createCaption();
  caption.className = 'sr-only';
  caption.textContent = run.layout === 'instructions' ? 'Pipeline table, one row per instruction' : 'Pipeline table, one row per stage';
  const head = table.createTHead().insertRow();
  const corner = document.createElement('th');
  corner.scope = 'col';
  corner.textContent = grid.corner === 'stage' ? '' : 'Instruction';
  if (!corner.textContent) corner.append(Object.assign(document.createElement('span'), { className: 'sr-only', textContent: 'Stage' }));
  head.append(corner);
  for (let c = 0; c < grid.columns; ++c) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = String(c + 1);
    head.append(th);
  }
  const body = table.createTBody();
  grid.cells.forEach((row, r) => {
    const tr = body.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = grid.rows[r];
    tr.append(th);
    row.forEach((_, c) => {
      const td = tr.insertCell();
      td.dataset.row = String(r);
      td.dataset.column = String(c);
      td.tabIndex = -1;
    });
  });
  setRovingCell(body.querySelector('td'));
}

function fillCell(td, cell, shown) {
  td.replaceChildren();
  td.style.color = '';
  td.style.backgroundColor = '';
  delete td.dataset.color;
  delete td.dataset.why;
  if (!shown) return;
  const text = document.createElement('span');
  text.className = 'cell-text';
  text.textContent = cell.text;
  td.append(text);
  td.dataset.color = cell.color;
  const why = sentenceOf(cell);
  if (why) {
    td.dataset.why = why;
    td.append(Object.assign(document.createElement('span'), { className: 'sr-only', textContent: ': ' + why }));
  }
  paint(td, highContrast(), cell.color);
}

// Reveals columns 0 .. last and hides the rest.
function showUpTo(last) {
  const run = reveal.run;
  reveal.last = last;
  const instructions = run.layout === 'instructions';
  const rows = $('pipeline').tBodies[0].rows;
  run.cells.forEach((row, r) => {
    let any = false;
    row.forEach((cell, c) => {
      fillCell(rows[r].cells[c + 1], cell, c <= last);
      if (c <= last && cell.text !== '') any = true;
    });
    // in the instruction rows a row appears with its first cell
    rows[r].hidden = instructions && !any;
  });
  const finished = last + 1 >= run.columns;
  $('statistics').textContent = finished ? statisticsLine(run.stats) : `Cycles: ${last + 1} of ${run.stats.cycles}`;
  document.body.dataset.revealed = String(last + 1);
  document.body.dataset.finished = finished ? 'yes' : 'no';
}

function repaint() {
  if (reveal.run) showUpTo(reveal.last);
  for (const li of $('legend').children) paint(li, highContrast(), li.dataset.color);
}

// --- runs --------------------------------------------------------------------

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(answer.error || `The server answered ${response.status}.`);
  return answer;
}

async function start() {
  const s = state();
  keepAddress();
  const mine = ++runNumber;
  say('Running…');
  let run;
  try {
    run = await post('/api/run', s);
  } catch (e) {
    say(e.message);
    return;
  }
  if (mine !== runNumber) return;
  say('');
  reveal.run = run;
  editor.markInvalid(run.invalid_lines, run.invalid_reasons);
  const rearranged = run.rearranged || [];
  $('rearranged').textContent = rearranged.join('\n');
  $('rearranged-area').hidden = rearranged.length === 0;
  buildTable(run);
  // paused, a new run shows its first column at once
  showUpTo(reveal.paused ? Math.min(0, run.columns - 1) : -1);
  restartClock();
  document.body.dataset.runs = String(++runsShown);
  if (!$('compare-area').hidden) compare();
}

function clearTable() {
  ++runNumber;
  reveal.run = null;
  reveal.last = -1;
  $('pipeline').replaceChildren();
  $('statistics').textContent = '';
  $('rearranged-area').hidden = true;
  document.body.dataset.revealed = '0';
}

async function compare() {
  let answer;
  try {
    answer = await post('/api/compare', { program: editor.text });
  } catch (e) {
    say(e.message);
    return;
  }
  const headings = ['Forwarding', 'Branch', 'Dependence Detection', 'Cycles', 'Instructions', 'CPI', 'Stall cycles', 'Forwarded operands', 'Flushed', 'Bubbles'];
  const table = $('compare-table');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  for (const h of headings) head.append(Object.assign(document.createElement('th'), { scope: 'col', textContent: h }));
  const body = table.createTBody();
  const o = options();
  for (const set of answer.option_sets) {
    const branch = set.branch === 'none' ? 'none' : set.branch.includes('predict') ? 'Branch Prediction' : 'Delayed Branch';
    const s = set.stats;
    const row = body.insertRow();
    const mine = set.forwarding === o.forwarding && set.dependence === o.dependence &&
      branch === (o['branch-prediction'] ? 'Branch Prediction' : o['delayed-branch'] ? 'Delayed Branch' : 'none');
    if (mine) row.className = 'current';
    for (const t of [set.forwarding ? 'on' : 'off', branch, set.dependence ? 'on' : 'off', s.cycles, s.instructions, s.cpi.toFixed(2), s.stall_cycles, s.forwarded, s.flushed, s.bubbles])
      row.insertCell().textContent = String(t);
  }
  $('compare-area').hidden = false;
}

// --- cells: the sentence on hover and on focus, keys within the table --------

function showTooltip(td) {
  const tip = $('tooltip');
  if (!td || !td.dataset.why) {
    tip.hidden = true;
    return;
  }
  tip.textContent = td.dataset.why;
  const box = td.getBoundingClientRect();
  tip.style.left = `${Math.max(0, box.left + window.scrollX)}px`;
  tip.style.top = `${box.bottom + window.scrollY + 4}px`;
  tip.hidden = false;
  td.setAttribute('aria-describedby', 'tooltip');
}

function setRovingCell(td) {
  if (!td) return;
  for (const other of $('pipeline').querySelectorAll('td[tabindex="0"]')) other.tabIndex = -1;
  td.tabIndex = 0;
}

$('pipeline').addEventListener('mouseover', (e) => showTooltip(e.target.closest('td')));
$('pipeline').addEventListener('mouseleave', () => showTooltip(null));
$('pipeline').addEventListener('focusin', (e) => showTooltip(e.target.closest('td')));
$('pipeline').addEventListener('focusout', () => showTooltip(null));
$('pipeline').addEventListener('keydown', (e) => {
  const td = e.target.closest('td');
  if (!td) return;
  const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
  const move = moves[e.key];
  if (!move) return;
  e.preventDefault();
  e.stopPropagation();
  const rows = [...$('pipeline').tBodies[0].rows].filter((r) => !r.hidden);
  let r = rows.indexOf(td.parentElement) + move[0];
  let c = td.cellIndex + move[1];
  r = Math.max(0, Math.min(rows.length - 1, r));
  c = Math.max(1, Math.min(rows[r].cells.length - 1, c));
  const next = rows[r].cells[c];
  setRovingCell(next);
  next.focus();
});

// --- copies and downloads ----------------------------------------------------

function shownGrid() {
  const run = reveal.run;
  return cutGrid(gridOf(run), reveal.last + 1, run.layout === 'instructions');
}

function copy(text, html) {
  const put = (e) => {
    e.clipboardData.setData('text/plain', text);
    if (html) e.clipboardData.setData('text/html', html);
    e.preventDefault();
  };
  document.addEventListener('copy', put, { once: true });
  const done = document.execCommand('copy');
  document.removeEventListener('copy', put);
  return done;
}

function needRun() {
  if (reveal.run) return true;
  say('Start the pipeline first: there is no table yet.');
  return false;
}

$('copy-tsv').addEventListener('click', () => {
  if (needRun()) say(copy(toTsv(shownGrid())) ? 'The table revealed so far was copied as TSV.' : 'The browser did not allow the copy.');
});
$('copy-html').addEventListener('click', () => {
  if (!needRun()) return;
  const g = shownGrid();
  say(copy(toTsv(g), toHtmlTable(g)) ? 'The table revealed so far was copied as HTML.' : 'The browser did not allow the copy.');
});
$('download-csv').addEventListener('click', () => {
  if (needRun()) download('pipeline.csv', 'text/csv', toCsv(gridOf(reveal.run), statisticsLine(reveal.run.stats)));
});
$('download-svg').addEventListener('click', () => {
  if (needRun())
    download('pipeline.svg', 'image/svg+xml', toSvg(gridOf(reveal.run), $('lite').checked ? [] : LEGEND, statisticsLine(reveal.run.stats)));
});
$('copy-link').addEventListener('click', () => {
  keepAddress();
  say(copy(location.href) ? 'The link to this program was copied.' : 'The browser did not allow the copy.');
});

// --- the controls --------------------------------------------------------------

$('start').addEventListener('click', start);
$('clear').addEventListener('click', clearTable);
$('compare').addEventListener('click', compare);
$('pause').addEventListener('click', togglePause);
$('step').addEventListener('click', step);
$('step-back').addEventListener('click', stepBack);
$('show-all').addEventListener('click', showAll);
$('speed').addEventListener('change', restartClock);
$('high-contrast').addEventListener('change', () => {
  document.body.classList.toggle('high-contrast', highContrast());
  repaint();
});

// The two branch options exclude each other; a change repeats a run shown.
for (const [name, other] of [['branch-prediction', 'delayed-branch'], ['delayed-branch', 'branch-prediction']])
  boxes[name].addEventListener('change', () => {
    if (boxes[name].checked) boxes[other].checked = false;
  });
for (const id of [...OPTION_NAMES, 'lite', 'layout'])
  $(id).addEventListener('change', () => {
    keepAddress();
    if (reveal.run) start();
  });
$('program').addEventListener('input', keepAddress);

$('examples').addEventListener('change', () => {
  const e = examples[Number($('examples').value)];
  if (!e) return;
  editor.text = e.program;
  $('lite').checked = e.lite;
  keepAddress();
  say(`Opened ${e.name}.`);
});

// The window's keys; the editor and the other fields keep the keys they use.
document.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
    e.preventDefault();
    start();
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  const t = e.target;
  if (t.closest && t.closest('textarea, input, select, button, a, td')) return;
  const keys = { ' ': togglePause, ArrowRight: step, ArrowLeft: stepBack, End: showAll };
  if (keys[e.key]) {
    e.preventDefault();
    keys[e.key]();
  }
});

async function loadExamples() {
  try {
    const response = await fetch('/api/examples');
    examples = (await response.json()).examples;
  } catch (e) {
    return;
  }
  const select = $('examples');
  examples.forEach((e, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = (e.lite ? 'Reduced build: ' : '') + e.title;
    option.title = e.summary;
    select.append(option);
  });
}

function openFragment() {
  const s = decode(location.hash);
  if (!s) return false;
  editor.text = s.program;
  for (const n of OPTION_NAMES) boxes[n].checked = s.options[n];
  $('layout').value = s.layout;
  $('lite').checked = s.lite;
  return true;
}

repaint();
restartClock();
loadExamples();
// A link opens its run at once.
if (openFragment()) start();
window.addEventListener('hashchange', () => {
  if (openFragment()) start();
});
