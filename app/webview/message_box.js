// Shows the host's message boxes as modal dialogs inside the page, one after the other. A
// message that is open or waiting already is not shown a second time. A page that names the
// program's texts in its own language sets window.__mvProgramText(text).
(() => {
  if (window.__mvShowMessage) return;
  const waiting = [];
  let open = null;

  const inPageLanguage = (text) => {
    try {
      return typeof window.__mvProgramText === 'function' ? String(window.__mvProgramText(text)) : text;
    } catch {
      return text;
    }
  };

  const showNext = () => {
    if (open !== null || waiting.length === 0 || !document.body) return;
    open = waiting.shift();
    const dialog = document.createElement('dialog');
    dialog.className = 'mv-message-box';
    dialog.style.cssText = 'max-width:40em;font:14px sans-serif;white-space:pre-wrap;';
    const text = document.createElement('p');
    text.textContent = inPageLanguage(open);
    const ok = document.createElement('button');
    ok.textContent = inPageLanguage('OK');
    ok.addEventListener('click', () => dialog.close());
    dialog.addEventListener('close', () => { dialog.remove(); open = null; showNext(); });
    dialog.append(text, ok);
    document.body.append(dialog);
    dialog.showModal();
    ok.focus();
  };
  document.addEventListener('DOMContentLoaded', showNext);

  Object.defineProperty(window, '__mvShowMessage', {
    value: (message) => {
      const text = String(message);
      if (text === open || waiting.includes(text)) return;
      waiting.push(text);
      showNext();
    },
  });
})();
