// Keyboard focus of the page's dialogs: while one is open, Tab and Shift+Tab go round its own
// controls and nothing behind it takes the focus; once it closes, the focus goes back where it
// was. A dialog opened over another holds the focus until it closes, then the one below again.
// The program's own message boxes (modal <dialog> elements) hold the focus themselves.

const FOCUSABLE = [
  'a[href]', 'button:not([disabled])', 'input:not([disabled]):not([type="hidden"])', 'select:not([disabled])',
  'textarea:not([disabled])', 'summary', '[tabindex]:not([tabindex="-1"])',
].join(', ');

const held = [];   // the open dialogs' holds, the one on top last

/** The controls of `container` that Tab reaches, in order: those shown and enabled. */
function focusableIn(container) {
  return [...container.querySelectorAll(FOCUSABLE)].filter((element) => element.tabIndex >= 0
    && element.checkVisibility() && !element.closest('[inert]'));
}

const top = () => held[held.length - 1];
const inNativeDialog = (element) => element instanceof Element && element.closest('dialog[open]') !== null;

function onKeyDown(event) {
  const hold = top();
  if (!hold || event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
  if (inNativeDialog(document.activeElement)) return;
  const controls = focusableIn(hold.container);
  event.preventDefault();
  if (controls.length === 0) return;
  const step = event.shiftKey ? -1 : 1;
  const at = controls.indexOf(document.activeElement);
  let next = at < 0 ? (event.shiftKey ? 0 : controls.length - 1) : at;
  // A control that takes no focus after all is passed over.
  for (let tries = 0; tries < controls.length; tries += 1) {
    next = (next + step + controls.length) % controls.length;
    controls[next].focus();
    if (document.activeElement === controls[next]) return;
  }
}

// A click on the title bar above the dialog, or a script, may focus what lies behind it.
function onFocusIn(event) {
  const hold = top();
  if (!hold || hold.container.contains(event.target) || inNativeDialog(event.target)) return;
  hold.enter();
}

function listen(on) {
  const method = on ? 'addEventListener' : 'removeEventListener';
  document[method]('keydown', onKeyDown, true);
  document[method]('focusin', onFocusIn, true);
}

/** The focus of one dialog layer, `container`, which holds its dialog while it is open. The
 *  dialog may be built anew while open (another language): `open` again then puts the focus
 *  into the new one. `initial(container)` answers the control to start on (else the first). */
export function modalFocus(container, initial = () => null) {
  const hold = {
    container,
    returnTo: null,
    enter() {
      const start = initial(container) ?? focusableIn(container)[0];
      start?.focus();
    },
  };
  return {
    open() {
      if (!held.includes(hold)) {
        hold.returnTo = document.activeElement;
        held.push(hold);
        if (held.length === 1) listen(true);
      }
      if (top() === hold && !container.contains(document.activeElement)) hold.enter();
    },
    close() {
      const at = held.indexOf(hold);
      if (at < 0) return;
      held.splice(at, 1);
      if (held.length === 0) listen(false);
      const back = hold.returnTo;
      hold.returnTo = null;
      if (back?.isConnected && back !== document.body && at === held.length) back.focus();
    },
  };
}
