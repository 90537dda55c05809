// The page's texts, from the language object that the host commits ("setLanguage").
import { state } from './store.js';
import { locale, sheetSide as sheetSideIn } from '../printout/texts.js';

function fill(text, values) {
  let filled = text;
  for (const [name, value] of Object.entries(values ?? {})) filled = filled.split(`{${name}}`).join(String(value ?? ''));
  return filled;
}

/** The text of `key` in the current language, "{name}" placeholders filled from `values`;
 *  null when the language lacks it. */
export function translated(key, values) {
  const texts = state.language && typeof state.language === 'object' ? state.language : {};
  return typeof texts[key] === 'string' ? fill(texts[key], values) : null;
}

/** The page's language: the language file's "lang_code", else the code it was chosen by. */
export function pageLanguage() {
  return locale() ?? (String(state.config?.language ?? '') || undefined);
}

/** The text of `key` in the current language; the key itself when the language lacks it.
 *  "{name}" placeholders are filled from `values`. */
export function t(key, values) {
  return translated(key, values) ?? fill(key, values);
}

/** A sheet and side as the workstation writes it ("1Front") in the page's words: "Sheet 1 Front",
 *  as the printed report names it. */
export const sheetSide = (sheetAndSide) => sheetSideIn(sheetAndSide, state.language);
