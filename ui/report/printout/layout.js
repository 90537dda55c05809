// Lays the sections out on pages of a fixed size. Every piece is tried in a real page body
// (same width, height and styles as the printed pages) and kept on the page only when its
// bottom stays inside the body, so margins, collapsed borders and the column widths of each
// table part count as they will be printed. A table that does not fit where it would start
// begins on the next page when it fits whole on one; a longer table is split between rows,
// its head repeated. A section's title stays with the section's first block.

import { el, tableElement, tableRow } from './elements.js';

// Sub-pixel rounding of the layout; less than any border.
const TOLERANCE = 0.5;

function sectionElement(section, title, content) {
  return el('section', { class: `section section-${section.key}` },
    title ? el('h2', { class: 'section-title' }, section.title) : null, content);
}

function tablePart(block, first) {
  return el('div', { class: 'table-part' }, first === 0 && block.caption ? el('h3', {}, block.caption) : null,
    tableElement(block, first, first));
}

/** The index of the first of `rows` (in order down the page) that ends below `limit`. */
function firstBelow(rows, limit) {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (rows[middle].getBoundingClientRect().bottom > limit) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** The pages being filled in `body`, an empty page body in the document. */
class PageFiller {
  constructor(body) {
    this.body = body;
    this.pages = [];
  }

  get empty() {
    return this.body.childElementCount === 0;
  }

  fits(element) {
    return element.getBoundingClientRect().bottom <= this.body.getBoundingClientRect().bottom + TOLERANCE;
  }

  newPage() {
    this.pages.push([...this.body.children]);
    this.body.replaceChildren();
  }

  /** Places an element that is kept whole: on this page when it fits, else on the next. */
  placeWhole(element) {
    this.body.append(element);
    if (this.fits(element) || this.body.firstElementChild === element) return;
    element.remove();
    this.newPage();
    this.body.append(element);
  }

  /**
   * Places the rows of a table block from `first` on, as many as fit, in a part made by
   * `makePart`; answers the index after the last row placed (at least one row is placed).
   */
  placeRows(block, first, makePart) {
    const { part, rows } = makePart();
    this.body.append(part);
    const next = this.fillRows(block, first, part, rows);
    // A table that would be split here but fits whole on a page starts on the next page.
    const startsAnew = first === 0 && next < block.rows.length && this.body.firstElementChild !== part;
    if (next > first && !(startsAnew && this.wholeFitsOnEmptyPage(block, next, part, rows))) return next;
    part.remove();
    if (this.empty) {
      // A row higher than a whole page: it stands alone and is cut.
      const alone = makePart();
      alone.rows.append(tableRow(block, block.rows[first]));
      this.body.append(alone.part);
      return first + 1;
    }
    this.newPage();
    return this.placeRows(block, first, makePart);
  }

  rowsOf(block, first, last) {
    return block.rows.slice(first, last).map((values) => tableRow(block, values));
  }

  /**
   * Whether `part`, the start of a table with its rows before `next` in `rows`, would fit on
   * an empty page with all the table's rows. Rows go in by growing batches until the part is
   * higher than a page, so a long table costs about a page of rows; the rows added are taken
   * out again.
   */
  wholeFitsOnEmptyPage(block, next, part, rows) {
    const pageHeight = this.body.getBoundingClientRect().height + TOLERANCE;
    const added = [];
    let batch = this.rowsPerPage ?? 8;
    for (let from = next; from < block.rows.length && part.getBoundingClientRect().height <= pageHeight; from += batch, batch *= 2) {
      const more = this.rowsOf(block, from, from + batch);
      rows.append(...more);
      added.push(...more);
    }
    const fits = part.getBoundingClientRect().height <= pageHeight;
    for (const row of added) row.remove();
    return fits;
  }

  /**
   * Appends rows from `first` on to `rows` while `part` still fits; answers the index after
   * the last row kept. Rows go in by growing batches and the first one that ends below the
   * body is found by reading positions, so a page costs two or three layouts instead of one
   * a row. As column widths change with the rows, the end is then settled a row at a time,
   * unless the very layout of the rows kept plus the next one was already seen not to fit.
   */
  fillRows(block, first, part, rows) {
    let next = first;
    let nextSeenNotToFit = false;
    let batch = this.rowsPerPage ?? 8;
    while (next < block.rows.length) {
      const added = this.rowsOf(block, next, next + batch);
      rows.append(...added);
      const outside = firstBelow(added, this.body.getBoundingClientRect().bottom + TOLERANCE);
      if (outside < added.length) {
        nextSeenNotToFit = outside === added.length - 1;
        for (const row of added.slice(outside)) row.remove();
        next += outside;
        break;
      }
      next += added.length;
      batch *= 2;
    }
    while (next > first && !this.fits(part)) {
      rows.lastElementChild.remove();
      next -= 1;
      nextSeenNotToFit = true;
    }
    while (!nextSeenNotToFit && next > first && next < block.rows.length) {
      const row = tableRow(block, block.rows[next]);
      rows.append(row);
      if (!this.fits(part)) {
        row.remove();
        break;
      }
      next += 1;
    }
    if (next > first) this.rowsPerPage = next - first + 1;
    return next;
  }

  finish() {
    if (!this.empty || !this.pages.length) this.newPage();
    return this.pages;
  }
}

/**
 * Pages of the report: arrays of elements, each fitting in `body`, an empty page body in the
 * document (it is left empty).
 */
export function paginate(sections, body) {
  const filler = new PageFiller(body);
  for (const section of sections) {
    let title = true;
    for (const block of section.blocks) {
      if (!block.columns) {
        filler.placeWhole(sectionElement(section, title, block.node));
        title = false;
        continue;
      }
      if (!block.rows.length) {
        filler.placeWhole(sectionElement(section, title, tablePart(block, 0)));
        title = false;
        continue;
      }
      let first = 0;
      while (first < block.rows.length) {
        const makePart = () => {
          const part = sectionElement(section, title, tablePart(block, first));
          return { part, rows: part.querySelector('tbody') };
        };
        first = filler.placeRows(block, first, makePart);
        title = false;
        if (first < block.rows.length) filler.newPage();
      }
    }
  }
  return filler.finish();
}
