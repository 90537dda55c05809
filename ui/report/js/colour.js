// CIE L*a*b* (D50) to an sRGB swatch colour for the page's ink samples.

const white = [0.9642, 1.0, 0.8251]; // D50, CIE 15
// Bradford-adapted D50 XYZ to linear sRGB (IEC 61966-2-1).
const toLinearRgb = [
  [3.1338561, -1.6168667, -0.4906146],
  [-0.9787684, 1.9161415, 0.033454],
  [0.0719453, -0.2289914, 1.4052427],
];

function labToXyz(L, a, b) {
  const fy = (L + 16) / 116;
  const fx = fy + a / 500;
  const fz = fy - b / 200;
  const inverse = (f) => (f ** 3 > 216 / 24389 ? f ** 3 : (116 * f - 16) / (24389 / 27));
  return [white[0] * inverse(fx), white[1] * inverse(fy), white[2] * inverse(fz)];
}

function encode(linear) {
  const clamped = Math.min(1, Math.max(0, linear));
  const value = clamped <= 0.0031308 ? 12.92 * clamped : 1.055 * clamped ** (1 / 2.4) - 0.055;
  return Math.round(value * 255);
}

/** "rgb(r, g, b)" of a Lab triple given as [L, a, b] or {L, a, b}; null when it is none. */
export function labToCss(lab) {
  const [L, a, b] = Array.isArray(lab) ? lab : [lab?.L, lab?.a, lab?.b];
  if (![L, a, b].every((v) => typeof v === 'number' && Number.isFinite(v))) return null;
  const xyz = labToXyz(L, a, b);
  const rgb = toLinearRgb.map((row) => encode(row[0] * xyz[0] + row[1] * xyz[1] + row[2] * xyz[2]));
  return `rgb(${rgb.join(', ')})`;
}
