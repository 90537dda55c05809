// The report's charts as SVG of our own: line charts, the a*b* plane and range bars.

const SVG = 'http://www.w3.org/2000/svg';

function svg(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) if (value !== undefined && value !== null) node.setAttribute(name, String(value));
  for (const child of children.flat()) if (child) node.append(typeof child === 'string' ? document.createTextNode(child) : child);
  return node;
}

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const fixed = (v, digits) => (isNumber(v) ? v.toFixed(digits) : '');

const namedInks = {
  black: '#222222', k: '#222222', cyan: '#00a0e0', c: '#00a0e0', magenta: '#e0007a', m: '#e0007a',
  yellow: '#f2d200', y: '#f2d200', red: '#d8342c', green: '#1e9a4b', blue: '#2b3f9e', paper: '#b9b9b9',
};

/** An sRGB colour of an L*a*b* value (D65 white; good enough for a swatch). */
export function labToCss(lab) {
  if (!Array.isArray(lab) || !lab.every(isNumber)) return '#888888';
  const [L, a, b] = lab;
  const fy = (L + 16) / 116;
  const fx = fy + a / 500;
  const fz = fy - b / 200;
  const inverse = (f) => (f ** 3 > 0.008856 ? f ** 3 : (f - 16 / 116) / 7.787);
  const [X, Y, Z] = [0.95047 * inverse(fx), inverse(fy), 1.08883 * inverse(fz)];
  const linear = [3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z, 0.0557 * X - 0.2040 * Y + 1.0570 * Z];
  const channel = (c) => {
    const v = c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055;
    return Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, '0');
  };
  return `#${linear.map(channel).join('')}`;
}

/** The drawing colour of an ink: its name when it is a process colour, else its target colour. */
export function inkColour(name, lab) {
  return namedInks[String(name).toLowerCase()] ?? labToCss(lab);
}

function scale(domain, range) {
  const [d0, d1] = domain;
  const [r0, r1] = range;
  return (v) => r0 + ((v - d0) / (d1 - d0 || 1)) * (r1 - r0);
}

function niceTicks(min, max, count = 5) {
  const span = max - min || 1;
  const step = 10 ** Math.floor(Math.log10(span / count));
  const unit = [1, 2, 2.5, 5, 10].map((m) => m * step).find((s) => span / s <= count) ?? step * 10;
  const ticks = [];
  for (let v = Math.ceil(min / unit) * unit; v <= max + unit / 1e6; v += unit) ticks.push(Number(v.toFixed(6)));
  return ticks;
}

function frame(width, height, pad) {
  return { x0: pad.left, x1: width - pad.right, y0: height - pad.bottom, y1: pad.top };
}

function axes(box, x, y, xTicks, yTicks, digits) {
  const lines = [];
  for (const t of yTicks) {
    lines.push(svg('line', { x1: box.x0, x2: box.x1, y1: y(t), y2: y(t), class: 'grid' }));
    lines.push(svg('text', { x: box.x0 - 4, y: y(t) + 3, 'text-anchor': 'end', class: 'tick' }, fixed(t, digits.y)));
  }
  for (const t of xTicks) {
    lines.push(svg('line', { x1: x(t), x2: x(t), y1: box.y0, y2: box.y1, class: 'grid' }));
    lines.push(svg('text', { x: x(t), y: box.y0 + 12, 'text-anchor': 'middle', class: 'tick' }, fixed(t, digits.x)));
  }
  lines.push(svg('rect', { x: box.x0, y: box.y1, width: box.x1 - box.x0, height: box.y0 - box.y1, class: 'frame' }));
  return lines;
}

function legend(series, x, y) {
  return series.map((s, i) => svg('g', { transform: `translate(${x + i * 92},${y})` },
    svg('line', { x1: 0, x2: 14, y1: -3, y2: -3, stroke: s.colour, 'stroke-width': 2, 'stroke-dasharray': s.dashed ? '4 2' : null }),
    svg('text', { x: 18, y: 0, class: 'legend' }, String(s.name).slice(0, 14))));
}

/** A line chart: series [{name, colour, points: [[x, y]], dashed}]. */
export function lineChart({ width = 340, height = 200, series, xDomain, yDomain, xTicks, digits = { x: 0, y: 0 }, title }) {
  const pad = { left: 34, right: 8, top: title ? 18 : 8, bottom: 34 };
  const box = frame(width, height, pad);
  const all = series.flatMap((s) => s.points).filter((p) => p.every(isNumber));
  const ys = all.map((p) => p[1]);
  const yMin = yDomain?.[0] ?? Math.min(0, ...ys);
  const yMax = yDomain?.[1] ?? Math.max(1, ...ys) * 1.1;
  const xs = xDomain ?? [Math.min(...all.map((p) => p[0]), 0), Math.max(...all.map((p) => p[0]), 1)];
  const x = scale(xs, [box.x0, box.x1]);
  const y = scale([yMin, yMax], [box.y0, box.y1]);
  const body = series.map((s) => {
    const points = s.points.filter((p) => p.every(isNumber));
    return svg('g', {},
      svg('polyline', { points: points.map((p) => `${x(p[0]).toFixed(1)},${y(p[1]).toFixed(1)}`).join(' '),
        fill: 'none', stroke: s.colour, 'stroke-width': 1.6, 'stroke-dasharray': s.dashed ? '4 2' : null }),
      s.dashed ? null : points.map((p) => svg('circle', { cx: x(p[0]), cy: y(p[1]), r: 2.2, fill: s.colour })));
  });
  return svg('svg', { width, height, viewBox: `0 0 ${width} ${height}`, class: 'chart' },
    title ? svg('text', { x: box.x0, y: 12, class: 'chart-title' }, title) : null,
    axes(box, x, y, xTicks ?? niceTicks(xs[0], xs[1]), niceTicks(yMin, yMax, 4), digits),
    body,
    legend(series.filter((s) => !s.hideInLegend), box.x0, height - 6));
}

/** The a*b* plane with each ink's target (ring) and measured value (dot), joined by a line. */
export function abPlane({ size = 260, inks }) {
  const pad = { left: 30, right: 8, top: 8, bottom: 26 };
  const box = frame(size, size, pad);
  const values = inks.flatMap((ink) => [ink.lab, ink.targetLab]).filter((lab) => Array.isArray(lab) && lab.every(isNumber));
  const reach = Math.max(20, ...values.flatMap((lab) => [Math.abs(lab[1]), Math.abs(lab[2])])) * 1.1;
  const x = scale([-reach, reach], [box.x0, box.x1]);
  const y = scale([-reach, reach], [box.y0, box.y1]);
  const ticks = niceTicks(-reach, reach, 4);
  const marks = inks.map((ink) => {
    const colour = inkColour(ink.name, ink.targetLab ?? ink.lab);
    const has = (lab) => Array.isArray(lab) && lab.every(isNumber);
    return svg('g', {},
      has(ink.targetLab) ? svg('circle', { cx: x(ink.targetLab[1]), cy: y(ink.targetLab[2]), r: 5, fill: 'none', stroke: colour, 'stroke-width': 1.4 }) : null,
      has(ink.lab) && has(ink.targetLab) ? svg('line', { x1: x(ink.targetLab[1]), y1: y(ink.targetLab[2]), x2: x(ink.lab[1]), y2: y(ink.lab[2]), stroke: colour }) : null,
      has(ink.lab) ? svg('circle', { cx: x(ink.lab[1]), cy: y(ink.lab[2]), r: 2.6, fill: colour }) : null,
      has(ink.lab) ? svg('text', { x: x(ink.lab[1]) + 6, y: y(ink.lab[2]) - 4, class: 'legend' }, String(ink.name).slice(0, 12)) : null);
  });
  return svg('svg', { width: size, height: size, viewBox: `0 0 ${size} ${size}`, class: 'chart' },
    axes(box, x, y, ticks, ticks, { x: 0, y: 0 }),
    svg('line', { x1: x(0), x2: x(0), y1: box.y0, y2: box.y1, class: 'axis' }),
    svg('line', { x1: box.x0, x2: box.x1, y1: y(0), y2: y(0), class: 'axis' }),
    svg('text', { x: box.x1 - 2, y: y(0) - 3, 'text-anchor': 'end', class: 'tick' }, 'a*'),
    svg('text', { x: x(0) + 3, y: box.y1 + 9, class: 'tick' }, 'b*'),
    marks);
}

/** Horizontal range bars: rows [{name, colour, min, value, max, target}]. */
export function rangeBars({ width = 680, rows, digits = 2 }) {
  const rowHeight = 22;
  const height = rows.length * rowHeight + 24;
  const box = { x0: 110, x1: width - 60, y0: height - 18, y1: 4 };
  const values = rows.flatMap((r) => [r.min, r.value, r.max, r.target]).filter(isNumber);
  const lo = Math.min(...values, 0);
  const hi = Math.max(...values, 0.1) * 1.08;
  const x = scale([lo, hi], [box.x0, box.x1]);
  const ticks = niceTicks(lo, hi, 6);
  const bars = rows.map((r, i) => {
    const cy = box.y1 + i * rowHeight + rowHeight / 2;
    return svg('g', {},
      svg('text', { x: box.x0 - 6, y: cy + 3, 'text-anchor': 'end', class: 'legend' }, String(r.name).slice(0, 16)),
      isNumber(r.min) && isNumber(r.max) ? svg('rect', { x: x(r.min), y: cy - 5, width: Math.max(1, x(r.max) - x(r.min)), height: 10, fill: r.colour, opacity: 0.35 }) : null,
      isNumber(r.value) ? svg('rect', { x: x(r.value) - 1.5, y: cy - 7, width: 3, height: 14, fill: r.colour }) : null,
      isNumber(r.target) ? svg('path', { d: `M${x(r.target)},${cy - 9} l-4,-5 h8 z`, fill: '#333' }) : null,
      svg('text', { x: box.x1 + 6, y: cy + 3, class: 'legend' }, fixed(r.value, digits)));
  });
  return svg('svg', { width, height, viewBox: `0 0 ${width} ${height}`, class: 'chart' },
    ticks.map((t) => svg('g', {},
      svg('line', { x1: x(t), x2: x(t), y1: box.y1, y2: box.y0, class: 'grid' }),
      svg('text', { x: x(t), y: box.y0 + 12, 'text-anchor': 'middle', class: 'tick' }, fixed(t, 1)))),
    bars);
}
