// A path chosen in one of the program's file or folder dialogs goes to the field it was
// chosen for, named by the element id that the page gave the dialog, and to nothing else:
// the field takes it as typed text, so the form around it keeps everything else.

/** Puts `path` into the field with the id `elementId`; nothing when that field is gone. */
export function fillPickedPath(elementId, path) {
  const field = document.getElementById(elementId);
  if (!(field instanceof HTMLInputElement)) return;
  field.value = path;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}
