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

/** A column of a table block: its head and how its values read. */
export const textColumn = (head) => ({ head, numeric: false });
/** A column of numbers (L*a*b* triples and tolerances too): values and head stand flush right. */
export const numberColumn = (head) => ({ head, numeric: true });
/** A column of L*a*b* triples: a number column whose head and values read L, a, b from left to
 *  right in a report of either direction. */
export const labColumn = (head) => ({ head, numeric: true, leftToRight: true });

/**
 * A table block that may be split between pages: the head is repeated on each part. Each
 * column's head is aligned as the column's values, so a head stands over its own values.
 */
export function tableBlock(caption, columns, rows, className = '') {
  return { caption, columns, rows, className };
}

function cell(tag, column, value) {
  const content = value ?? '–';
  return el(tag, { class: column.numeric ? 'num' : null }, column.leftToRight ? el('bdi', { dir: 'ltr' }, content) : content);
}

/** One body row of a table block: `values` in the block's columns. */
export function tableRow(block, values) {
  return el('tr', {}, block.columns.map((column, i) => cell('td', column, values[i])));
}

/** The table of a table block, with the rows from `first` to before `last`. */
export function tableElement(block, first = 0, last = block.rows.length) {
  return el('table', { class: `grid-table ${block.className}` },
    el('thead', {}, el('tr', {}, block.columns.map((column) => cell('th', column, column.head)))),
    el('tbody', {}, block.rows.slice(first, last).map((values) => tableRow(block, values))));
}
