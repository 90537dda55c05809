// Elements of the printed report: el('td', {class: 'num'}, text, ...).

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (value !== undefined && value !== null && value !== false) node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children.flat(Infinity)) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

/** A table block that may be split between pages: the head is repeated on each part. */
export function tableBlock(caption, head, rows, className = '') {
  return { caption, head, rows, className };
}

// Numbers and L*a*b* triples ("1,80", "+0.02", "17.8 / 0.3 / 2.1") line up on the right;
// texts that merely begin with a digit ("1Front", dates) do not.
const NUMERIC = /^[-+−]?\d[\d.,\s/+−-]*%?$/;

function cell(tag, value) {
  if (value instanceof Node) return el(tag, {}, value);
  return el(tag, { class: typeof value === 'number' || NUMERIC.test(String(value)) ? 'num' : null }, value ?? '–');
}

/** One body row of a table block. */
export function tableRow(row) {
  return el('tr', {}, row.map((value) => cell('td', value)));
}

/** The table of a table block, with the rows from `first` to before `last`. */
export function tableElement(block, first = 0, last = block.rows.length) {
  return el('table', { class: `grid-table ${block.className}` },
    el('thead', {}, el('tr', {}, block.head.map((value) => cell('th', value)))),
    el('tbody', {}, block.rows.slice(first, last).map(tableRow)));
}
