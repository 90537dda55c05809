// A stand-in for the program's host in a plain browser: gives the page
// `window.chrome.webview`, records what the page posts and delivers commits and events.
// With `window.mvFakeHost.scenario` set before the page starts, it answers the page's
// operations with sample data (see sample-data.js).
(() => {
  const events = new EventTarget();
  const host = {
    posted: [],
    scenario: null,
    deliver(message) { events.dispatchEvent(new MessageEvent('message', { data: message })); },
    commit(name, value) { host.deliver(value === undefined ? { _commit: name } : { _commit: name, _value: value }); },
    event(name, value) { host.deliver({ _event: name, _value: value ?? '' }); },
    calls(name) { return host.posted.filter((m) => m._function === name); },
  };
  window.mvFakeHost = host;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      const copy = JSON.parse(JSON.stringify(message));
      host.posted.push(copy);
      if (host.scenario) setTimeout(() => host.scenario(copy._function, copy._args[0], host), 0);
    },
    addEventListener(type, listener) { events.addEventListener(type, listener); },
    removeEventListener(type, listener) { events.removeEventListener(type, listener); },
  };
})();
