// A run's program and options in the page's address, after the "#": the
// browser never sends that part, so nothing reaches the server before a run.
//   #program=<base64url of the UTF-8 text>&options=forwarding,dependence&layout=instructions&lite=1

export const OPTION_NAMES = ['forwarding', 'branch-prediction', 'delayed-branch', 'dependence'];

function toBase64Url(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(s) {
  const binary = atob(s.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

export function encode(state) {
  const p = new URLSearchParams();
  p.set('program', toBase64Url(state.program));
  const on = OPTION_NAMES.filter((n) => state.options[n]);
  if (on.length) p.set('options', on.join(','));
  if (state.layout === 'instructions') p.set('layout', 'instructions');
  if (state.lite) p.set('lite', '1');
  return '#' + p.toString();
}

// The state a fragment holds, or null when it holds none (or one that does not read).
export function decode(fragment) {
  if (!fragment || fragment.length < 2) return null;
  const p = new URLSearchParams(fragment.slice(1));
  if (!p.has('program')) return null;
  let program;
  try {
    program = fromBase64Url(p.get('program'));
  } catch (e) {
    return null;
  }
  const names = (p.get('options') || '').split(',').filter((n) => n);
  const options = {};
  for (const n of OPTION_NAMES) options[n] = names.includes(n);
  if (options['branch-prediction'] && options['delayed-branch']) options['delayed-branch'] = false;
  return { program, options, layout: p.get('layout') === 'instructions' ? 'instructions' : 'stages', lite: p.get('lite') === '1' };
}
