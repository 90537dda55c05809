// Gives the page `window.chrome.webview`: postMessage() to the host and 'message' events from it.
// Runs before any page script in every new document. The host installs the binding
// `__mvHostPost` beforehand; this script keeps it privately and removes the global.
(() => {
  const bindingName = '__mvHostPost';
  const send = window[bindingName];
  if (typeof send !== 'function') return;
  delete window[bindingName];
  if (window.chrome && window.chrome.webview) return;

  const events = new EventTarget();
  const webview = Object.freeze({
    postMessage(message) { send(JSON.stringify(message)); },
    addEventListener(type, listener, options) { events.addEventListener(type, listener, options); },
    removeEventListener(type, listener, options) { events.removeEventListener(type, listener, options); },
  });
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });

  // The host delivers each message by calling this with the posted value.
  Object.defineProperty(window, '__mvReceive', {
    value: (data) => { events.dispatchEvent(new MessageEvent('message', { data })); },
  });
})();
