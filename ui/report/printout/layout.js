// Lays the sections out on pages of a fixed size: every block is measured at the page's
// width, then blocks are placed page after page; a table that does not fit is split between
// rows, its head repeated; a section's title stays with the section's first block.

import { el, tableElement } from './elements.js';

function sectionTitle(title) {
  return el('h2', { class: 'section-title' }, title);
}

function blockElement(block, first, last) {
  if (!block.head) return block.node;
  return el('div', { class: 'table-part' }, first === 0 && block.caption ? el('h3', {}, block.caption) : null,
    tableElement(block, first, last));
}

/** Heights of a table block: the caption and head, and each row. */
function measureTable(block, probe) {
  const part = blockElement(block, 0, block.rows.length);
  probe.replaceChildren(part);
  const rows = [...part.querySelectorAll('tbody > tr')].map((row) => row.getBoundingClientRect().height);
  const total = part.getBoundingClientRect().height;
  return { head: total - rows.reduce((a, b) => a + b, 0), rows };
}

function measure(node, probe) {
  probe.replaceChildren(node);
  const style = getComputedStyle(node);
  return node.getBoundingClientRect().height + parseFloat(style.marginTop || 0) + parseFloat(style.marginBottom || 0);
}

/**
 * Pages of the report: arrays of elements, each page's body at most `bodyHeight` high.
 * `probe` is an element of the page's body width in which blocks are measured.
 */
export function paginate(sections, bodyHeight, probe) {
  const pages = [[]];
  let room = bodyHeight;
  const place = (element, height) => {
    if (height > room && pages[pages.length - 1].length) {
      pages.push([]);
      room = bodyHeight;
    }
    pages[pages.length - 1].push(element);
    room -= height;
  };
  for (const section of sections) {
    const titleHeight = measure(sectionTitle(section.title), probe);
    let title = sectionTitle(section.title);
    section.blocks.forEach((block) => {
      if (!block.head) {
        const height = measure(block.node, probe);
        if (title) {
          const wrapper = el('section', { class: `section section-${section.key}` }, title, block.node);
          place(wrapper, height + titleHeight);
        } else {
          place(el('section', { class: `section section-${section.key}` }, block.node), height);
        }
        title = null;
        return;
      }
      const { head, rows } = measureTable(block, probe);
      let first = 0;
      while (first < rows.length) {
        const lead = (title ? titleHeight : 0) + head;
        if (lead + rows[first] > room && pages[pages.length - 1].length) {
          pages.push([]);
          room = bodyHeight;
        }
        let last = first;
        let used = lead;
        while (last < rows.length && (last === first || used + rows[last] <= room)) used += rows[last++];
        const part = el('section', { class: `section section-${section.key}` }, title, blockElement(block, first, last));
        place(part, used);
        title = null;
        first = last;
      }
    });
  }
  probe.replaceChildren();
  return pages;
}
