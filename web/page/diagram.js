// A run's table as tavrin-cli's JSON gives it, and the forms it is copied
// and saved in: TSV, an HTML table, CSV and SVG.

// The grid of a run: corner, row names, cells[row][column] = {text, color, why}.
export function gridOf(run) {
  const instructions = run.layout === 'instructions';
  return {
    corner: instructions ? 'instruction' : 'stage',
    rows: instructions ? run.rows : run.stages,
    columns: run.columns,
    cells: run.cells,
  };
}

// The grid cut to its first `columns` columns; in the instruction rows only
// rows that hold a cell in them stay.
export function cutGrid(grid, columns, instructions) {
  const cells = [];
  const rows = [];
  grid.cells.forEach((row, r) => {
    const kept = row.slice(0, columns);
    if (instructions && !kept.some((c) => c.text !== '')) return;
    rows.push(grid.rows[r]);
    cells.push(kept);
  });
  return { corner: grid.corner, rows, columns, cells };
}

export function statisticsLine(s) {
  const cycles = s.cycles + (s.truncated ? ' (stopped at the cycle limit)' : '');
  return (
    'Cycles: ' + cycles +
    '   Instructions: ' + s.instructions +
    '   CPI: ' + s.cpi.toFixed(2) +
    '   Stall cycles: ' + s.stall_cycles +
    '   Forwarded operands: ' + s.forwarded +
    '   Flushed: ' + s.flushed +
    '   Bubbles: ' + s.bubbles
  );
}

function delimited(g, separator, field) {
  const lines = [[g.corner, ...Array.from({ length: g.columns }, (_, c) => String(c + 1))].map(field).join(separator)];
  g.cells.forEach((row, r) => lines.push([g.rows[r], ...row.map((c) => c.text)].map(field).join(separator)));
  return lines.join('\n') + '\n';
}

export function toTsv(g) {
  return delimited(g, '\t', (s) => s.replace(/[\t\r\n]/g, ' '));
}

function csvField(s) {
  return /[",\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

export function toCsv(g, statistics) {
  return delimited(g, ',', csvField) + (statistics ? '\n' + csvField(statistics) + '\n' : '');
}

function escapeXml(s) {
  return s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

export function toHtmlTable(g) {
  const head = '<th style="background:#f0f0f0;border:1px solid #c0c0c0;padding:2px 6px">';
  let out = '<table style="border-collapse:collapse;font-family:Times,serif">\n<tr>' + head + escapeXml(g.corner) + '</th>';
  for (let c = 0; c < g.columns; ++c) out += head + (c + 1) + '</th>';
  out += '</tr>\n';
  g.cells.forEach((row, r) => {
    out += '<tr>' + head + escapeXml(g.rows[r]) + '</th>';
    for (const cell of row)
      out += '<td style="border:1px solid #c0c0c0;padding:2px 6px;text-align:center;font-weight:bold;color:' +
        cell.color + '">' + escapeXml(cell.text) + '</td>';
    out += '</tr>\n';
  });
  return out + '</table>\n';
}

// The diagram as a picture: the grid, the legend under it and the statistics line.
export function toSvg(g, legend, statistics) {
  const cw = 64;
  const rh = 24;
  const first = 8 * Math.max(5, g.corner.length, ...g.rows.map((r) => r.length)) + 16;
  const width = first + cw * g.columns + 2;
  const height = rh * (g.rows.length + 1) + 24 * (legend.length ? 2 : 0) + 30;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="Times, serif" font-size="14">`,
    `<rect width="${width}" height="${height}" fill="#ffffff"/>`,
  ];
  const text = (x, y, s, colour, anchor, bold) =>
    `<text x="${x}" y="${y}" fill="${colour}" text-anchor="${anchor}"${bold ? ' font-weight="bold"' : ''}>${escapeXml(s)}</text>`;
  const box = (x, y, w) => `<rect x="${x}" y="${y}" width="${w}" height="${rh}" fill="none" stroke="#c0c0c0"/>`;
  parts.push(box(1, 1, first) + text(6, 1 + rh - 7, g.corner, '#000000', 'start'));
  for (let c = 0; c < g.columns; ++c)
    parts.push(box(1 + first + c * cw, 1, cw) + text(1 + first + c * cw + cw / 2, 1 + rh - 7, String(c + 1), '#000000', 'middle'));
  g.cells.forEach((row, r) => {
    const y = 1 + (r + 1) * rh;
    parts.push(box(1, y, first) + text(6, y + rh - 7, g.rows[r], '#000000', 'start'));
    row.forEach((cell, c) => {
      parts.push(box(1 + first + c * cw, y, cw));
      if (cell.text) parts.push(text(1 + first + c * cw + cw / 2, y + rh - 7, cell.text, cell.color, 'middle', true));
    });
  });
  let y = 1 + (g.rows.length + 1) * rh + 20;
  legend.forEach((e, i) => {
    parts.push(text(6 + (i % 2) * 260, y + Math.floor(i / 2) * 22, e.text, e.color, 'start', true));
  });
  if (legend.length) y += 44;
  if (statistics) parts.push(text(6, y, statistics, '#000000', 'start'));
  parts.push('</svg>\n');
  return parts.join('\n');
}
