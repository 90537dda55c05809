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

/** The table of a table block, with the rows from `first` to before `last`. */
export function tableElement(block, first = 0, last = block.rows.length) {
  const cell = (tag) => (value) => (value instanceof Node ? el(tag, {}, value)
    : el(tag, { class: typeof value === 'number' || /^[-+−]?\d/.test(String(value)) ? 'num' : null }, value ?? '–'));
  return el('table', { class: `grid-table ${block.className}` },
    el('thead', {}, el('tr', {}, block.head.map(cell('th')))),
    el('tbody', {}, block.rows.slice(first, last).map((row) => el('tr', {}, row.map(cell('td'))))));
}
