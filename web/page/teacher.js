// The teacher's page of a lab: the score table (the last submission of each
// student and exercise), one student's submissions with their files and a
// link that opens each in the simulator, every submission, and the grades
// as the CSV `tavrin-cli grade` writes. The token comes in the address's
// fragment, which the browser never sends; it is kept for this tab only.

import { $, ask, element, row, scoreText } from './lab-common.js';
import { download } from './download.js';
import { encode, OPTION_NAMES } from './permalink.js';

function takeToken() {
  const p = new URLSearchParams(location.hash.slice(1));
  if (p.has('token')) {
    sessionStorage.setItem('lab.token', p.get('token'));
    history.replaceState(null, '', location.pathname);
  }
  return sessionStorage.getItem('lab.token') || '';
}

const token = takeToken();
let exercises = [];

function say(text) {
  $('status').textContent = text;
}

function get(path) {
  return ask(path, { token });
}

function simulatorLink(open) {
  const options = Object.fromEntries(OPTION_NAMES.map((n) => [n, open.options.includes(n)]));
  const a = element('a', 'Open in the simulator');
  a.href = 'index.html' + encode({ program: open.program, options, layout: 'stages', lite: open.lite });
  a.target = '_blank';
  a.rel = 'noopener';
  return a;
}

async function showHistory(exercise, student) {
  const h = await get(`/api/lab/teacher/history/${encodeURIComponent(exercise)}/${encodeURIComponent(student)}`);
  $('history-title').textContent = `${h.student}: ${h.exercise.title}`;
  const list = $('history');
  list.replaceChildren();
  for (const s of [...h.submissions].reverse()) {
    const li = document.createElement('li');
    li.className = 'submission';
    const failed = s.failed.length ? `; failed: ${s.failed.join(', ')}` : '';
    li.append(element('p', `${s.time}: score ${s.score}/${s.out_of}${failed}`), simulatorLink(s.open),
      element('pre', s.file, 'program'));
    list.append(li);
  }
  $('history-area').hidden = false;
}

function scoreTable(data) {
  exercises = data.exercises;
  const students = [...new Set(data.scores.map((s) => s.student))].sort();
  const cell = Object.fromEntries(data.scores.map((s) => [`${s.exercise}\n${s.student}`, s]));
  const t = $('scores');
  t.replaceChildren(row(['Student', ...exercises.map((e) => e.title)], true));
  for (const student of students) {
    const cells = [student];
    for (const e of exercises) {
      const s = cell[`${e.id}\n${student}`];
      if (!s) {
        cells.push('–');
        continue;
      }
      const b = element('button', scoreText(s), 'link');
      b.type = 'button';
      b.dataset.exercise = e.id;
      b.dataset.student = student;
      b.setAttribute('aria-label', `${student}, ${e.title}: ${scoreText(s)}; show the submissions`);
      b.addEventListener('click', () => showHistory(e.id, student).catch((err) => say(err.message)));
      cells.push(b);
    }
    const tr = row(cells);
    tr.firstChild.replaceWith(Object.assign(element('th', student), { scope: 'row' }));
    t.append(tr);
  }
  const pick = $('grades-exercise');
  const chosen = pick.value;
  pick.replaceChildren(...exercises.map((e) => Object.assign(element('option', e.title), { value: e.id })));
  if (chosen) pick.value = chosen;
}

function submissionTable(data) {
  const t = $('submissions');
  t.replaceChildren(row(['Time', 'Student', 'Exercise', 'Score', 'Failed checks'], true));
  for (const s of data.submissions) t.append(row([s.time, s.student, s.exercise, scoreText(s), s.failed.join(', ')]));
}

async function refresh() {
  try {
    const [scores, submissions] = await Promise.all([get('/api/lab/teacher/scores'), get('/api/lab/teacher/submissions')]);
    scoreTable(scores);
    submissionTable(submissions);
    say(`${submissions.submissions.length} submissions`);
  } catch (e) {
    say(e.message);
  }
}

async function downloadGrades() {
  const id = $('grades-exercise').value;
  if (!id) return;
  try {
    const csv = await get(`/api/lab/teacher/grades/${encodeURIComponent(id)}.csv`);
    download(`${id}-grades.csv`, 'text/csv', csv);
  } catch (e) {
    say(e.message);
  }
}

$('refresh').addEventListener('click', refresh);
$('download-grades').addEventListener('click', downloadGrades);
if (token) refresh();
else say('This page needs the address with the token that tavrin-web printed at start.');
