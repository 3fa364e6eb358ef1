// The instruction editor: a text area over a copy of its text in which the
// invalid lines show red, with a gutter of line numbers; a line's reason
// shows when the pointer rests on it, and in the list under the editor.

export class Editor {
  constructor(textarea, backdrop, gutter, list) {
    this.textarea = textarea;
    this.backdrop = backdrop;
    this.gutter = gutter;
    this.list = list;
    this.invalid = new Map(); // line (from 0) -> reason
    textarea.addEventListener('input', () => {
      this.invalid.clear();
      this.render();
    });
    textarea.addEventListener('scroll', () => this.syncScroll());
    textarea.addEventListener('mousemove', (e) => this.hover(e));
    textarea.addEventListener('keyup', () => this.render());
    textarea.addEventListener('click', () => this.render());
    this.render();
  }

  get text() {
    return this.textarea.value;
  }

  set text(value) {
    this.textarea.value = value;
    this.invalid.clear();
    this.render();
  }

  // The lines a run refused, each with its reason.
  markInvalid(lines, reasons) {
    this.invalid.clear();
    lines.forEach((line, i) => this.invalid.set(line, reasons[i] || ''));
    this.render();
  }

  lineCount() {
    return this.textarea.value.split('\n').length;
  }

  render() {
    const lines = this.textarea.value.split('\n');
    const current = this.textarea.value.slice(0, this.textarea.selectionStart).split('\n').length - 1;
    this.backdrop.replaceChildren();
    this.gutter.replaceChildren();
    lines.forEach((line, i) => {
      const span = document.createElement('span');
      span.textContent = line + '\n';
      const number = document.createElement('div');
      number.textContent = String(i + 1);
      if (this.invalid.has(i)) {
        span.className = 'bad';
        number.className = 'bad';
        number.title = this.invalid.get(i);
      } else if (i === current && document.activeElement === this.textarea) {
        span.className = 'current';
      }
      this.backdrop.append(span);
      this.gutter.append(number);
    });
    this.list.replaceChildren();
    for (const [line, reason] of [...this.invalid].sort((a, b) => a[0] - b[0])) {
      const item = document.createElement('li');
      item.textContent = `Line ${line + 1}: ${reason}`;
      this.list.append(item);
    }
    this.syncScroll();
  }

  syncScroll() {
    this.backdrop.scrollTop = this.textarea.scrollTop;
    this.backdrop.scrollLeft = this.textarea.scrollLeft;
    this.gutter.scrollTop = this.textarea.scrollTop;
  }

  // The line under the pointer, from 0.
  lineAt(clientY) {
    const style = getComputedStyle(this.textarea);
    const top = this.textarea.getBoundingClientRect().top + parseFloat(style.paddingTop);
    return Math.floor((clientY - top + this.textarea.scrollTop) / parseFloat(style.lineHeight));
  }

  hover(e) {
    const line = this.lineAt(e.clientY);
    this.textarea.title = this.invalid.has(line) ? `Line ${line + 1}: ${this.invalid.get(line)}` : '';
  }
}
