// The student's page of a lab: join with an identifier and the class code,
// open an exercise (each student's own variant), answer it as the window's
// exercise modes do (predict the table, give the figures, or write the
// program), Check against the visible checks, Submit, see the score.

import { Editor } from './editor.js';
import { $, ask, element, row, scoreText } from './lab-common.js';

// Who this is: kept for the tab only, so that a shared computer forgets it.
const me = {
  student: sessionStorage.getItem('lab.student') || '',
  code: sessionStorage.getItem('lab.class') || '',
};
let current = null; // the open exercise as the server described it
const editor = new Editor($('write-program'), $('backdrop'), $('gutter'), $('invalid-list'));

function say(text) {
  $('status').textContent = text;
}

function credentials() {
  return { class: me.code, student: me.student };
}

async function join(event) {
  event.preventDefault();
  me.student = $('student').value.trim();
  me.code = $('class-code').value.trim();
  try {
    await showList();
    sessionStorage.setItem('lab.student', me.student);
    sessionStorage.setItem('lab.class', me.code);
    say('');
  } catch (e) {
    say(e.message);
  }
}

function leave() {
  sessionStorage.removeItem('lab.student');
  sessionStorage.removeItem('lab.class');
  me.student = '';
  me.code = '';
  current = null;
  $('work-area').hidden = true;
  $('exercise-area').hidden = true;
  $('join-area').hidden = false;
  $('who').hidden = true;
  $('student').focus();
}

async function showList() {
  const [list, scores] = await Promise.all([
    ask('/api/lab/exercises', { body: credentials() }),
    ask('/api/lab/scores', { body: credentials() }),
  ]);
  const byId = Object.fromEntries(scores.scores.map((s) => [s.exercise, s]));
  const body = $('exercise-list').tBodies[0];
  body.replaceChildren();
  for (const e of list.exercises) {
    const open = element('button', 'Open');
    open.type = 'button';
    open.dataset.exercise = e.id;
    open.setAttribute('aria-label', `Open ${e.title}`);
    open.addEventListener('click', () => openExercise(e.id).catch((err) => say(err.message)));
    const s = byId[e.id] || {};
    body.append(row([e.title, e.kind, scoreText(s), s.submissions || 0, open]));
  }
  $('who').textContent = `Identifier: ${list.student}`;
  $('who').hidden = false;
  $('join-area').hidden = true;
  $('work-area').hidden = false;
}

function predictTable(table) {
  const t = $('predict-table');
  t.replaceChildren();
  const head = document.createElement('tr');
  head.append(element('th', 'Stage'));
  for (let c = 1; c <= table.columns; ++c) head.append(element('th', c));
  for (const th of head.children) th.scope = 'col';
  t.append(head);
  table.rows.forEach((stage, r) => {
    const tr = document.createElement('tr');
    const th = element('th', stage);
    th.scope = 'row';
    tr.append(th);
    for (let c = 0; c < table.columns; ++c) {
      const td = document.createElement('td');
      const input = document.createElement('input');
      input.className = 'cell';
      input.maxLength = 32;
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.dataset.row = r;
      input.dataset.column = c;
      input.setAttribute('aria-label', `${stage}, cycle ${c + 1}`);
      td.append(input);
      tr.append(td);
    }
    t.append(tr);
  });
}

function figureFields(figures) {
  const box = $('figures');
  box.replaceChildren();
  for (const f of figures) {
    const label = element('label', `${f.name} `);
    const input = document.createElement('input');
    input.className = 'figure';
    input.dataset.figure = f.name;
    input.maxLength = 32;
    input.inputMode = 'decimal';
    label.append(input);
    if (f.hidden) label.append(element('span', ' (checked when grading)', 'hint'));
    box.append(label);
  }
}

function writeFields(e) {
  editor.text = e.program;
  const box = $('write-options');
  box.replaceChildren(element('legend', 'Options of your choice'));
  for (const name of e.student_options) {
    const label = element('label');
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.dataset.option = name;
    label.append(input, ` ${name.replace(/_/g, ' ')}`);
    box.append(label);
  }
  box.hidden = e.student_options.length === 0;
}

async function openExercise(id) {
  const e = await ask('/api/lab/variant', { body: { ...credentials(), exercise: id } });
  current = e;
  $('exercise-title').textContent = e.title;
  const options = e.options.length ? e.options.join(', ') : 'none';
  $('exercise-meta').textContent = `${e.kind} exercise, ${e.build} build; options: ${options}` +
    (e.hidden_checks ? `; ${e.hidden_checks} hidden check(s) run when you submit` : '');
  $('exercise-task').textContent = e.task;
  $('exercise-program').textContent = e.program;
  $('exercise-checks').replaceChildren(...e.checks.map((c) => element('li', c)));
  $('predict-area').hidden = e.kind !== 'predict';
  $('answer-area').hidden = e.kind !== 'answer';
  $('write-area').hidden = e.kind !== 'write';
  if (e.kind === 'predict') predictTable(e.table);
  if (e.kind === 'answer') figureFields(e.figures);
  if (e.kind === 'write') writeFields(e);
  $('results').replaceChildren();
  $('summary').textContent = '';
  $('exercise-area').hidden = false;
  $('exercise-title').scrollIntoView({ block: 'start' });
}

// The answer as the server takes it, from what is typed.
function answer() {
  const body = { ...credentials(), exercise: current.id };
  if (current.kind === 'predict') {
    const cells = current.table.rows.map(() => Array(current.table.columns).fill(''));
    for (const input of $('predict-table').querySelectorAll('input.cell'))
      cells[input.dataset.row][input.dataset.column] = input.value;
    body.cells = cells;
  } else if (current.kind === 'answer') {
    body.figures = {};
    for (const input of $('figures').querySelectorAll('input.figure'))
      if (input.value.trim() !== '') body.figures[input.dataset.figure] = input.value.trim();
  } else {
    body.program = editor.text;
    body.options = [...$('write-options').querySelectorAll('input:checked')].map((i) => i.dataset.option);
  }
  return body;
}

function markCells(grid) {
  for (const input of $('predict-table').querySelectorAll('input.cell')) {
    const verdict = grid[input.dataset.row][input.dataset.column];
    const right = verdict === true;
    input.classList.toggle('right', right);
    input.classList.toggle('wrong', !right);
    input.title = right ? '' : verdict;
    input.setAttribute('aria-invalid', right ? 'false' : 'true');
  }
  const wrong = grid.flat().filter((v) => v !== true);
  $('results').replaceChildren(...wrong.map((m) => element('li', m)));
  const all = grid.flat().length;
  $('summary').textContent = `${all - wrong.length} of ${all} cells right`;
}

// The lines of a written program that a run refuses, red with their reasons, as in the editor of the simulator.
async function markInvalidLines(body) {
  const options = Object.fromEntries(['forwarding', 'branch-prediction', 'delayed-branch', 'dependence']
    .map((n) => [n, current.options.includes(n) || body.options.includes(n.replace(/-/g, '_'))]));
  const run = await ask('/api/run', { body: { program: body.program, options, lite: current.build === 'lite' } });
  editor.markInvalid(run.invalid_lines, run.invalid_reasons);
}

async function check() {
  if (!current) return;
  const body = answer();
  try {
    const r = await ask('/api/lab/check', { body });
    if (current.kind === 'predict') {
      markCells(r.cells);
      return;
    }
    $('results').replaceChildren(...r.results.map((c) => element('li',
      `${c.passed ? 'passed' : 'failed'}: ${c.message !== undefined ? c.message : `${c.name}: ${c.passed ? 'right' : 'wrong'}`}`,
      c.passed ? 'passed' : 'failed')));
    $('summary').textContent = `${r.score} of ${r.out_of} checks passed`;
    if (current.kind === 'write') await markInvalidLines(body);
  } catch (e) {
    $('summary').textContent = e.message;
  }
}

async function submit() {
  if (!current) return;
  try {
    const r = await ask('/api/lab/submit', { body: answer() });
    $('summary').textContent = `Submitted: score ${r.score} of ${r.out_of}`;
    await showList();
  } catch (e) {
    $('summary').textContent = e.message;
  }
}

$('join').addEventListener('submit', join);
$('leave').addEventListener('click', leave);
$('check').addEventListener('click', check);
$('submit').addEventListener('click', submit);
$('student').value = me.student;
$('class-code').value = me.code;
if (me.student && me.code) showList().catch((e) => say(e.message));
