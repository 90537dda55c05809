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

  /** Places the texts not placed yet: each costs a binary search among the places. */
  add(texts) {
    const fresh = [...new Set(texts)].filter((text) => !this.places.has(text)).sort(this.compare);
    if (fresh.length === 0) return;
    const merged = [];
    let next = 0;   // the first place of `ordered` not yet in `merged`
    for (const text of fresh) {
      const at = this.lowerBound(text, next);
      while (next < at) merged.push(this.ordered[next++]);
      const before = merged[merged.length - 1];
      const same = [this.ordered[next], before].find((place) => place && this.compare(place.text, text) === 0);
      if (same) {
        this.places.set(text, same);
        continue;
      }
      const place = { text, rank: 0 };
      this.places.set(text, place);
      merged.push(place);
    }
    while (next < this.ordered.length) merged.push(this.ordered[next++]);
    merged.forEach((place, rank) => { place.rank = rank; });
    this.ordered = merged;
  }

  // The first place from `from` on whose text is not before `text`.
  lowerBound(text, from) {
    let low = from;
    let high = this.ordered.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (this.compare(this.ordered[middle].text, text) < 0) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}
