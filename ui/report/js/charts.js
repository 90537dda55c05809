// Small SVG charts of the page: a pie of colour counts and bars of scores.
import { s } from './dom.js';
import { number, text } from './format.js';

const colourFills = {
  green: '#2e9d57', yellow: '#e0b323', orange: '#e57c24', red: '#d64541', blue: '#3a78c2', none: '#9aa5b1',
};

export function fillOf(colour) {
  return colourFills[String(colour ?? '').toLowerCase()] ?? colourFills.none;
}

/** A pie of {colour: count}; an empty pie is a grey ring. */
export function pieChart(counts, size = 140) {
  const entries = Object.entries(counts ?? {}).filter(([, n]) => Number.isFinite(n) && n > 0);
  const total = entries.reduce((sum, [, n]) => sum + n, 0);
  const r = size / 2 - 2;
  const c = size / 2;
  const svg = s('svg', { width: size, height: size, viewBox: `0 0 ${size} ${size}`, class: 'pie', role: 'img' });
  if (total === 0) {
    svg.append(s('circle', { cx: c, cy: c, r: r - 8, fill: 'none', stroke: '#d5dbe1', 'stroke-width': 16 }));
    return svg;
  }
  if (entries.length === 1) {
    svg.append(s('circle', { cx: c, cy: c, r, fill: fillOf(entries[0][0]) }));
    return svg;
  }
  let angle = -Math.PI / 2;
  for (const [colour, n] of entries) {
    const sweep = (n / total) * Math.PI * 2;
    const x1 = c + r * Math.cos(angle);
    const y1 = c + r * Math.sin(angle);
    angle += sweep;
    const x2 = c + r * Math.cos(angle);
    const y2 = c + r * Math.sin(angle);
    const large = sweep > Math.PI ? 1 : 0;
    svg.append(s('path', {
      d: `M${c},${c} L${x1.toFixed(2)},${y1.toFixed(2)} A${r},${r} 0 ${large} 1 ${x2.toFixed(2)},${y2.toFixed(2)} Z`,
      fill: fillOf(colour), stroke: '#fff', 'stroke-width': 1,
    }, s('title', {}, `${colour}: ${text(n)}`)));
  }
  return svg;
}

/** Bars of [{label, value (0..100), colour, active}]; a click on a bar calls onPick(label). */
export function scoreBars(bars, { width = 640, height = 120, onPick } = {}) {
  const svg = s('svg', { width: '100%', height, viewBox: `0 0 ${width} ${height}`, preserveAspectRatio: 'none', class: 'bars', role: 'img' });
  const count = Math.max(bars.length, 1);
  const slot = width / count;
  const barWidth = Math.max(1, Math.min(28, slot * 0.75));
  for (const y of [0.25, 0.5, 0.75]) {
    svg.append(s('line', { x1: 0, x2: width, y1: height * y, y2: height * y, stroke: '#e3e8ee', 'stroke-width': 1 }));
  }
  bars.forEach((bar, i) => {
    const value = Number.isFinite(bar.value) ? Math.max(0, Math.min(100, bar.value)) : 0;
    const barHeight = Math.max(2, (value / 100) * (height - 4));
    const rect = s('rect', {
      x: (i * slot + (slot - barWidth) / 2).toFixed(2), y: (height - barHeight).toFixed(2),
      width: barWidth.toFixed(2), height: barHeight.toFixed(2), rx: 2,
      fill: fillOf(bar.colour), opacity: bar.active ? 1 : 0.75,
      stroke: bar.active ? '#1b2733' : 'none', 'stroke-width': bar.active ? 2 : 0,
      class: onPick ? 'clickable' : '',
    }, s('title', {}, `${number(bar.label, 0)}: ${text(bar.value)}`));
    if (onPick) rect.addEventListener('click', () => onPick(bar.label));
    svg.append(rect);
  });
  return svg;
}
