// What the lab's two pages share: asking the server, and showing an answer
// as text, never as markup.

export const $ = (id) => document.getElementById(id);

// The answer of `path` as JSON; an Error with the server's sentence when it refuses.
export async function ask(path, { body, token } = {}) {
  const headers = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(path, {
    method: body === undefined ? 'GET' : 'POST',
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: 'no-store',
  });
  const type = response.headers.get('Content-Type') || '';
  if (!type.startsWith('application/json')) {
    if (!response.ok) throw new Error(`The server answered ${response.status}.`);
    return response.text();
  }
  const answer = await response.json();
  if (!response.ok) throw new Error(answer.error || `The server answered ${response.status}.`);
  return answer;
}

// An element with `text` as its text.
export function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (className) e.className = className;
  return e;
}

export function row(cells, header = false) {
  const tr = document.createElement('tr');
  for (const c of cells) {
    if (c instanceof Node) {
      const td = document.createElement('td');
      td.append(c);
      tr.append(td);
    } else {
      const td = element(header ? 'th' : 'td', c);
      if (header) td.scope = 'col';
      tr.append(td);
    }
  }
  return tr;
}

export function scoreText(s) {
  return s.score === undefined ? '–' : `${s.score}/${s.out_of}`;
}
