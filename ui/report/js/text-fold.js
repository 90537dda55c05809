// Texts in the one form that a search compares: what the user typed, through whatever input
// method and with whatever keyboard, finds what the rows hold, whatever the width, the letter
// case, the accents or the vowel points of either.

// Marks that keyboards and habits leave out, as they stand after a compatibility decomposition:
// the accents of Latin, Greek and Cyrillic letters (so "е" finds "ё", "e" finds "é" and
// "κοσμος" finds "Κόσμος"), Hebrew points and cantillation marks, and the Arabic vowel marks,
// shadda, sukun, and the hamza and madda over or under a letter (so bare alef finds "أ", "إ"
// and "آ", waw finds "ؤ" and yeh finds "ئ"). The breve of "й" and "ў" stays: they are letters
// of their own, not "и" and "у" with an accent. Marks that write a sound of their own stay too:
// the kana voicing marks ("ク" is not "グ") and the vowel signs of the Indic and South-East Asian
// scripts.
const LEFT_OUT_MARKS = new RegExp(
  '(?<![\u0438\u0443])\u0306|[\u0300-\u0305\u0307-\u036F\u1AB0-\u1AFF\u1DC0-\u1DFF\uFE20-\uFE2F'
  + '\u0591-\u05BD\u05BF\u05C1\u05C2\u05C4\u05C5\u05C7'
  + '\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06DC\u06DF-\u06E4\u06E7\u06E8\u06EA-\u06ED]',
  'g',
);

// Letters and signs written in more than one way, as the one that a search compares.
const SAME_AS = new Map([
  // Greek final sigma: a word typed letter by letter ends in "σ" until the next letter comes.
  ['\u03C2', '\u03C3'],
  // Hebrew geresh and gershayim, and typographic quotes, as the ASCII apostrophe and quote.
  ['\u05F3', "'"], ['\u2018', "'"], ['\u2019', "'"],
  ['\u05F4', '"'], ['\u201C', '"'], ['\u201D', '"'],
  // Arabic: alef wasla as bare alef; alef maksura as yeh and teh marbuta as heh, which Arabic
  // writers and keyboards use for each other at the end of a word; tatweel, which only
  // stretches a line, left out.
  ['\u0671', '\u0627'], ['\u0649', '\u064A'], ['\u0629', '\u0647'], ['\u0640', ''],
]);
const SAME_AS_KEYS = /[\u03C2\u05F3\u05F4\u2018\u2019\u201C\u201D\u0671\u0649\u0629\u0640]/g;

// Arabic-Indic (U+0660…) and Persian (U+06F0…) digits as ASCII digits.
const EASTERN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/g;

const ASCII = /^[\u0000-\u007F]*$/;

function asciiDigit(digit) {
  return String.fromCharCode(0x30 + (digit.charCodeAt(0) & 0x0F));
}

/** `text` with compatibility forms as their plain ones (full-width Latin letters and digits,
 *  half-width kana, ligatures, Arabic presentation forms), every letter case as one (full case
 *  folding, "ß" as "ss", without the rules of one language), without the marks that typing
 *  leaves out and with the letters written in more than one way as one, composed again
 *  (kana with their voicing marks, Hangul syllables). */
export function folded(text) {
  const plain = String(text ?? '');
  // ASCII has nothing to fold but its letter case: most ids, presses and target sets.
  if (ASCII.test(plain)) return plain.toLowerCase();
  return plain
    .normalize('NFKD')
    .toUpperCase()
    .toLowerCase()
    // The case change may give a letter with a mark of its own ("ǰ" in upper case).
    .normalize('NFKD')
    .replace(LEFT_OUT_MARKS, '')
    .replace(SAME_AS_KEYS, (sign) => SAME_AS.get(sign))
    .replace(EASTERN_DIGITS, asciiDigit)
    .normalize('NFC');
}
