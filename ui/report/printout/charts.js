// The report's charts as SVG of our own: line charts, the a*b* plane, L* per ink and range bars.

import { formatNumber } from './texts.js';

const SVG = 'http://www.w3.org/2000/svg';

function svg(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) if (value !== undefined && value !== null) node.setAttribute(name, String(value));
  for (const child of children.flat()) if (child) node.append(typeof child === 'string' ? document.createTextNode(child) : child);
  return node;
}

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const fixed = (v, digits) => formatNumber(v, digits);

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

// Widths are estimated from the text length: the chart is laid out before it is drawn.
const LEGEND_CHAR = 5.2;
const LEGEND_ROW = 13;

/** Legend items [{name, mark}] in rows that stay inside `width`; answers {rows, node(x, y)}. */
function legendRows(items, width) {
  const rows = [[]];
  let used = 0;
  for (const item of items) {
    const name = String(item.name).slice(0, 28);
    const itemWidth = 22 + name.length * LEGEND_CHAR;
    if (used > 0 && used + itemWidth > width) {
      rows.push([]);
      used = 0;
    }
    rows[rows.length - 1].push({ ...item, name, x: used });
    used += itemWidth + 8;
  }
  const count = items.length ? rows.length : 0;
  return {
    rows: count,
    node: (x, y) => rows.flatMap((row, r) => row.map((item) => svg('g', { transform: `translate(${x + item.x},${y + r * LEGEND_ROW})` },
      item.mark, svg('text', { x: 18, y: 0, class: 'legend' }, item.name)))),
  };
}

const lineMark = (s) => svg('line', { x1: 0, x2: 14, y1: -3, y2: -3, stroke: s.colour, 'stroke-width': 2,
  'stroke-dasharray': s.dashed ? '4 2' : null });

// Dots mark the points of a series only while they stand apart; packed closer, they would
// only thicken the line (and thousands of them make a slow, heavy page).
const DOT_SPACING = 4;

function dotsApart(points, x) {
  if (points.length < 2) return true;
  const span = Math.abs(x(points[points.length - 1][0]) - x(points[0][0]));
  return span / (points.length - 1) >= DOT_SPACING;
}

/** A line chart: series [{name, colour, points: [[x, y]], dashed, hideInLegend}]. */
export function lineChart({ width = 340, height = 200, series, xDomain, yDomain, xTicks, digits = { x: 0, y: 0 }, title }) {
  const legend = legendRows(series.filter((s) => !s.hideInLegend).map((s) => ({ name: s.name, mark: lineMark(s) })), width - 34 - 8);
  const extra = Math.max(0, legend.rows - 1) * LEGEND_ROW;
  const pad = { left: 34, right: 8, top: title ? 18 : 8, bottom: 34 + extra };
  const fullHeight = height + extra;
  const box = frame(width, fullHeight, pad);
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
      s.dashed || !dotsApart(points, x) ? null : points.map((p) => svg('circle', { cx: x(p[0]), cy: y(p[1]), r: 2.2, fill: s.colour })));
  });
  return svg('svg', { width, height: fullHeight, viewBox: `0 0 ${width} ${fullHeight}`, class: 'chart' },
    title ? svg('text', { x: box.x0, y: 12, class: 'chart-title' }, title) : null,
    axes(box, x, y, xTicks ?? niceTicks(xs[0], xs[1]), niceTicks(yMin, yMax, 4), digits),
    body,
    legend.node(box.x0, box.y0 + 28));
}

const targetMark = (colour) => svg('circle', { cx: 7, cy: -3, r: 4.5, fill: 'none', stroke: colour, 'stroke-width': 1.4 });
const measuredMark = (colour) => svg('circle', { cx: 7, cy: -3, r: 2.6, fill: colour });

/** The legend of the marks of a*b* and L*: ring = target, dot = measured. */
function markLegend(names, width) {
  return legendRows([{ name: names.target, mark: targetMark('#555') }, { name: names.measured, mark: measuredMark('#555') }], width);
}

/**
 * L* of each ink: the target as a ring, the measured value as a dot, joined by a line; inks
 * [{name, colour, lab, targetLab}], one column each, named below the axis.
 */
export function lightnessChart({ width = 330, height = 260, inks, names }) {
  const legend = markLegend(names, width - 40);
  const pad = { left: 30, right: 8, top: 14, bottom: 30 + legend.rows * LEGEND_ROW };
  const box = frame(width, height, pad);
  const x = (i) => box.x0 + ((i + 0.5) * (box.x1 - box.x0)) / Math.max(1, inks.length);
  const y = scale([0, 100], [box.y0, box.y1]);
  const columnWidth = (box.x1 - box.x0) / Math.max(1, inks.length);
  const lightness = (lab) => (Array.isArray(lab) && isNumber(lab[0]) ? lab[0] : null);
  const marks = inks.map((ink, i) => {
    const measured = lightness(ink.lab);
    const target = lightness(ink.targetLab);
    const maxChars = Math.max(3, Math.floor(columnWidth / LEGEND_CHAR));
    return svg('g', {},
      target !== null && measured !== null ? svg('line', { x1: x(i), x2: x(i), y1: y(target), y2: y(measured), stroke: ink.colour }) : null,
      target !== null ? svg('circle', { cx: x(i), cy: y(target), r: 5, fill: 'none', stroke: ink.colour, 'stroke-width': 1.4 }) : null,
      measured !== null ? svg('circle', { cx: x(i), cy: y(measured), r: 2.6, fill: ink.colour }) : null,
      svg('text', { x: x(i), y: box.y0 + 12, 'text-anchor': 'middle', class: 'tick' }, String(ink.name).slice(0, maxChars)));
  });
  return svg('svg', { width, height, viewBox: `0 0 ${width} ${height}`, class: 'chart' },
    axes(box, x, y, [], niceTicks(0, 100, 4), { x: 0, y: 0 }),
    svg('text', { x: box.x0, y: box.y1 - 5, class: 'tick' }, 'L*'),
    marks,
    legend.node(box.x0, box.y0 + 28));
}

// Places the ink labels of the a*b* plane: beside each dot, on the first side where the
// label stays inside the plot and clear of the labels and dots placed before.
function labelPlaces(points, box) {
  const boxes = points.map((p) => ({ x0: p.x - 3, x1: p.x + 3, y0: p.y - 3, y1: p.y + 3 }));
  const overlaps = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  const inside = (a) => a.x0 >= box.x0 + 1 && a.x1 <= box.x1 - 1 && a.y0 >= box.y1 + 1 && a.y1 <= box.y0 - 1;
  return points.map((p) => {
    const w = p.label.length * LEGEND_CHAR;
    const candidates = [[6, -4, 'start'], [6, 10, 'start'], [-6, -4, 'end'], [-6, 10, 'end'], [-w / 2, -9, 'middle'], [-w / 2, 17, 'middle']]
      .map(([dx, dy, anchor]) => {
        const left = anchor === 'start' ? p.x + dx : anchor === 'end' ? p.x + dx - w : p.x - w / 2;
        return { x: anchor === 'middle' ? p.x : p.x + dx, y: p.y + dy, anchor, box: { x0: left, x1: left + w, y0: p.y + dy - 8, y1: p.y + dy + 1 } };
      });
    const place = candidates.find((c) => inside(c.box) && !boxes.some((b) => overlaps(b, c.box)))
      ?? candidates.find((c) => inside(c.box)) ?? candidates[0];
    boxes.push(place.box);
    return place;
  });
}

/** The a*b* plane with each ink's target (ring) and measured value (dot), joined by a line. */
export function abPlane({ size = 260, inks, names }) {
  const legend = names ? markLegend(names, size - 40) : { rows: 0, node: () => null };
  const pad = { left: 30, right: 16, top: 14, bottom: 30 + legend.rows * LEGEND_ROW };
  const height = size + legend.rows * LEGEND_ROW;
  const box = frame(size, height, pad);
  const values = inks.flatMap((ink) => [ink.lab, ink.targetLab]).filter((lab) => Array.isArray(lab) && lab.every(isNumber));
  const reach = Math.max(20, ...values.flatMap((lab) => [Math.abs(lab[1]), Math.abs(lab[2])])) * 1.1;
  const x = scale([-reach, reach], [box.x0, box.x1]);
  const y = scale([-reach, reach], [box.y0, box.y1]);
  const ticks = niceTicks(-reach, reach, 4);
  const has = (lab) => Array.isArray(lab) && lab.every(isNumber);
  const shown = inks.filter((ink) => has(ink.lab));
  const places = labelPlaces(shown.map((ink) => ({ x: x(ink.lab[1]), y: y(ink.lab[2]), label: String(ink.name).slice(0, 12) })), box);
  const marks = inks.map((ink) => {
    const colour = inkColour(ink.name, ink.targetLab ?? ink.lab);
    return svg('g', {},
      has(ink.targetLab) ? svg('circle', { cx: x(ink.targetLab[1]), cy: y(ink.targetLab[2]), r: 5, fill: 'none', stroke: colour, 'stroke-width': 1.4 }) : null,
      has(ink.lab) && has(ink.targetLab) ? svg('line', { x1: x(ink.targetLab[1]), y1: y(ink.targetLab[2]), x2: x(ink.lab[1]), y2: y(ink.lab[2]), stroke: colour }) : null,
      has(ink.lab) ? svg('circle', { cx: x(ink.lab[1]), cy: y(ink.lab[2]), r: 2.6, fill: colour }) : null);
  });
  const labels = shown.map((ink, i) => svg('text', { x: places[i].x, y: places[i].y, 'text-anchor': places[i].anchor, class: 'legend' },
    String(ink.name).slice(0, 12)));
  // The axis names stand outside the plot, where no ink label goes.
  return svg('svg', { width: size, height, viewBox: `0 0 ${size} ${height}`, class: 'chart' },
    axes(box, x, y, ticks, ticks, { x: 0, y: 0 }),
    svg('line', { x1: x(0), x2: x(0), y1: box.y0, y2: box.y1, class: 'axis' }),
    svg('line', { x1: box.x0, x2: box.x1, y1: y(0), y2: y(0), class: 'axis' }),
    svg('text', { x: box.x1 + 3, y: y(0) + 3, class: 'tick' }, 'a*'),
    svg('text', { x: x(0), y: box.y1 - 5, 'text-anchor': 'middle', class: 'tick' }, 'b*'),
    marks, labels,
    legend.node(box.x0, box.y0 + 28));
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
