// Texts in the one form that a search compares: what the user typed, through whatever input
// method, finds what the rows hold, whatever the width or the letter case of either.

/** `text` with compatibility forms as their plain ones (NFKC: full-width Latin letters and
 *  digits, half-width kana, ligatures) and every letter case as one (full case folding, "ß"
 *  as "ss"), normalised again after the case change. */
export function folded(text) {
  return String(text ?? '').normalize('NFKC').toUpperCase().toLowerCase().normalize('NFKC');
}
