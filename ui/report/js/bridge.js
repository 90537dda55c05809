// The page's side of the host bridge: operations go out as {"_function", "_args"}; commits,
// events and console lines come in and are handed to subscribers.

const commitListeners = new Set();
const eventListeners = new Set();
const logListeners = new Set();

function webview() {
  return (window.chrome && window.chrome.webview) || null;
}

/** Calls a published operation of the host; `arg` (optional) travels as one text. */
export function call(operation, arg) {
  const host = webview();
  const args = [];
  if (arg !== undefined && arg !== null) args.push(typeof arg === 'string' ? arg : JSON.stringify(arg));
  if (!host) {
    console.warn('mv-ui: no host for', operation);
    return false;
  }
  host.postMessage({ _function: operation, _args: args });
  return true;
}

export function onCommit(listener) { commitListeners.add(listener); return () => commitListeners.delete(listener); }
export function onEvent(listener) { eventListeners.add(listener); return () => eventListeners.delete(listener); }
export function onLog(listener) { logListeners.add(listener); return () => logListeners.delete(listener); }

function notify(listeners, ...args) {
  for (const listener of listeners) {
    try {
      listener(...args);
    } catch (error) {
      console.error('mv-ui: listener failed', error);
    }
  }
}

/** Routes one message of the host; a host message is a JSON value or JSON text. */
export function receive(data) {
  let message = data;
  if (typeof message === 'string') {
    try {
      message = JSON.parse(message);
    } catch {
      // A simple-mode event is the bare event name.
      notify(eventListeners, message, '');
      return;
    }
    if (typeof message === 'string') {
      notify(eventListeners, message, '');
      return;
    }
  }
  if (!message || typeof message !== 'object') return;
  if ('_commit' in message) notify(commitListeners, String(message._commit), message._value);
  else if ('_event' in message) notify(eventListeners, String(message._event), message._value);
  else if ('_log' in message) notify(logListeners, String(message._log));
}

/** Starts listening to the host; answers false when the page runs without one. */
export function connect() {
  const host = webview();
  if (!host) return false;
  host.addEventListener('message', (event) => receive(event.data));
  return true;
}
