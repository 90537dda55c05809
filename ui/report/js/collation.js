// Texts in the order of a language: numbers inside them by value ("Customer 2" before
// "Customer 10"), full-width Latin letters beside the plain ones. A collator's comparison costs
// too much to sort tens of thousands of rows at a click, so each distinct text is given its
// place once, when it arrives, and a sort compares the places' numbers.

/** The collator of a language code; the browser's language when the code names none. */
export function collatorFor(locale) {
  try {
    return new Intl.Collator(locale, { numeric: true });
  } catch {
    return new Intl.Collator(undefined, { numeric: true });
  }
}

/** The places of texts in collation order: `placeOf(text).rank` orders texts as the collator
 *  does; texts that it holds equal share one place. Ranks change as texts are added, their
 *  order never does. */
export class CollationRanks {
  constructor(locale) {
    this.compare = collatorFor(locale).compare;
    this.places = new Map();   // text -> {text, rank}
    this.ordered = [];         // places in collation order; a place's rank is its index
  }

  /** The place of a text added before. */
  placeOf(text) {
    return this.places.get(text);
  }

  /** Places the texts not placed yet: each costs a search among the places. */
  add(texts) {
    const fresh = [...new Set(texts)].filter((text) => !this.places.has(text)).sort(this.compare);
    const runs = [];   // {at, places}: new places that go before the place at `at`, in order
    let next = 0;
    let last = null;   // the place of the fresh text before
    for (const text of fresh) {
      const found = this.search(text, next);
      next = found.at;
      const same = found.equal ? this.ordered[next] : last && this.compare(last.text, text) === 0 ? last : null;
      last = same ?? { text, rank: 0 };
      this.places.set(text, last);
      if (same) continue;
      if (runs.at(-1)?.at !== next) runs.push({ at: next, places: [] });
      runs.at(-1).places.push(last);
    }
    if (runs.length === 0) return;
    // The places are changed where they are, not copied: a copy of tens of thousands of them
    // for each page of jobs costs more than all the comparisons. From the last run back, the
    // places before each run stay where they were.
    for (const { at, places } of runs.slice().reverse()) insertAt(this.ordered, at, places);
    for (let rank = runs[0].at; rank < this.ordered.length; rank += 1) this.ordered[rank].rank = rank;
  }

  // The first place from `from` on whose text is not before `text`, and whether the collator
  // holds the two equal. Texts that arrive together mostly lie together (a page of jobs in the
  // order of their ids): the search gallops from `from` before it halves.
  search(text, from) {
    const { ordered } = this;
    let low = from;
    let high = from;
    let order = 1;   // the order of the place at `high` against the text; 1 past the last place
    for (let step = 1; high < ordered.length; step *= 2) {
      order = this.compare(ordered[high].text, text);
      if (order >= 0) break;
      low = high + 1;
      high = from + step;
    }
    if (high >= ordered.length) {
      high = ordered.length;
      order = 1;
    }
    while (low < high) {
      const middle = (low + high) >>> 1;
      const middleOrder = this.compare(ordered[middle].text, text);
      if (middleOrder < 0) {
        low = middle + 1;
      } else {
        high = middle;
        order = middleOrder;
      }
    }
    return { at: high, equal: order === 0 };
  }
}

// Inserts `items` into `array` before index `at`, in parts that a call takes as arguments.
const INSERTED_AT_ONCE = 10000;
function insertAt(array, at, items) {
  for (let start = 0; start < items.length; start += INSERTED_AT_ONCE) {
    array.splice(at + start, 0, ...items.slice(start, start + INSERTED_AT_ONCE));
  }
}
