// The page's texts, from the language object that the host commits ("setLanguage").
import { state } from './store.js';

/** The text of `key` in the current language; the key itself when the language lacks it.
 *  "{name}" placeholders are filled from `values`. */
export function t(key, values) {
  const texts = state.language && typeof state.language === 'object' ? state.language : {};
  let text = typeof texts[key] === 'string' ? texts[key] : key;
  if (values) {
    for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value ?? ''));
  }
  return text;
}
