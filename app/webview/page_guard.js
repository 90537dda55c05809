// Keeps the page inside its one view: no new windows, no drops that open a page, no browser context menu,
// no browser zoom or accelerator keys. The host also closes any popup that slips through.
(() => {
  if (window.__mvApplyZoom) return;

  window.open = () => null;

  const opensNewWindow = (target) => {
    const name = (target || '').toLowerCase();
    return name !== '' && name !== '_self' && name !== '_parent' && name !== '_top';
  };
  document.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (link && opensNewWindow(link.target)) event.preventDefault();
  }, true);
  document.addEventListener('auxclick', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (link) event.preventDefault();
  }, true);
  document.addEventListener('submit', (event) => {
    const form = event.target;
    const target = (event.submitter && event.submitter.formTarget) || (form && form.target);
    if (opensNewWindow(target)) event.preventDefault();
  }, true);

  // Something dropped where no field takes it (a link, a file) would open in a new window or
  // take the view away from its page; text dropped into a field still lands there.
  const takesDrops = (target) => target instanceof Element &&
    target.closest('input, textarea, [contenteditable]:not([contenteditable="false"])') !== null;
  for (const type of ['dragover', 'drop']) {
    window.addEventListener(type, (event) => {
      if (takesDrops(event.target)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    }, true);
  }

  window.addEventListener('contextmenu', (event) => event.preventDefault(), true);
  window.addEventListener('wheel', (event) => { if (event.ctrlKey) event.preventDefault(); },
    { capture: true, passive: false });

  const blockedWithCtrl = new Set(['+', '-', '=', '0', 'f', 'g', 'p', 'r', 's', 'u', 'o']);
  const blockedAlone = new Set(['F3', 'F5', 'F7', 'BrowserBack', 'BrowserForward', 'BrowserRefresh']);
  window.addEventListener('keydown', (event) => {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if ((event.ctrlKey || event.metaKey) && blockedWithCtrl.has(key)) event.preventDefault();
    else if (blockedAlone.has(key)) event.preventDefault();
  }, true);

  // Zoom of the whole page; the host calls this for the current and every later document.
  let zoom = 1;
  const applyZoomNow = () => {
    if (document.documentElement) document.documentElement.style.zoom = String(zoom);
  };
  document.addEventListener('DOMContentLoaded', applyZoomNow);
  Object.defineProperty(window, '__mvApplyZoom', {
    value: (factor) => { zoom = factor; applyZoomNow(); },
  });
})();
