// The colours of the window: the marks the model gives cells, and the high
// contrast scheme that keeps them as backgrounds under black or white text.

export const NORMAL = '#0000ff';

function linear(channel) {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
}

function luminance(hex) {
  const n = parseInt(hex.slice(1), 16);
  return 0.2126 * linear((n >> 16) & 255) + 0.7152 * linear((n >> 8) & 255) + 0.0722 * linear(n & 255);
}

// The contrast ratio of two colours, 1 to 21 (WCAG 2 relative luminance).
export function contrast(a, b) {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// A cell (or legend line) marked `mark`: its text colour and background.
export function cellLook(highContrast, mark) {
  const m = mark.toLowerCase();
  if (!highContrast || m === NORMAL) return { text: m, background: '#ffffff' };
  return { text: contrast('#000000', m) >= contrast('#ffffff', m) ? '#000000' : '#ffffff', background: m };
}

export function paint(element, highContrast, mark) {
  const look = cellLook(highContrast, mark);
  element.style.color = look.text;
  element.style.backgroundColor = look.background;
}
