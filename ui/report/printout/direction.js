// The writing direction of a language: right to left for the languages whose script is written
// so (Hebrew, Arabic, Persian, Urdu, Yiddish, …), left to right for every other. A language file
// may name its direction itself ("direction": "rtl" or "ltr"); otherwise its "lang_code" tells.

// Scripts written right to left (ISO 15924 codes), for a code that names its script.
const RTL_SCRIPTS = new Set(['Adlm', 'Arab', 'Aran', 'Hebr', 'Mand', 'Mend', 'Nkoo', 'Rohg', 'Samr', 'Syrc', 'Thaa', 'Yezi']);
// Languages written right to left in their usual script, for a browser that cannot tell.
const RTL_LANGUAGES = new Set(['ar', 'arc', 'ckb', 'dv', 'fa', 'he', 'iw', 'ji', 'khw', 'ks', 'lrc', 'mzn', 'nqo', 'pnb',
  'ps', 'sd', 'syr', 'ug', 'ur', 'yi']);

function directionOfCode(code) {
  let tag;
  try {
    tag = new Intl.Locale(code.replace(/_/g, '-'));
  } catch {
    return 'ltr';
  }
  const info = typeof tag.getTextInfo === 'function' ? tag.getTextInfo() : tag.textInfo;
  if (info?.direction === 'rtl' || info?.direction === 'ltr') return info.direction;
  const script = tag.script ?? tag.maximize().script;
  if (script) return RTL_SCRIPTS.has(script) ? 'rtl' : 'ltr';
  return RTL_LANGUAGES.has(tag.language) ? 'rtl' : 'ltr';
}

/** "rtl" or "ltr": the language file's own "direction", else that of its "lang_code", else that
 *  of `code` (the code the file was chosen by). */
export function writingDirection(language, code) {
  const own = String(language?.direction ?? '').toLowerCase();
  if (own === 'rtl' || own === 'ltr') return own;
  const tag = typeof language?.lang_code === 'string' && language.lang_code !== '' ? language.lang_code : code;
  return typeof tag === 'string' && tag !== '' ? directionOfCode(tag) : 'ltr';
}
