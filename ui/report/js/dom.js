// A small element builder: h('div', {class: 'x', onclick: f}, child, ...).

export function h(tag, attributes, ...children) {
  const element = tag === 'svg' || tag.startsWith('svg:')
    ? document.createElementNS('http://www.w3.org/2000/svg', tag.replace('svg:', ''))
    : document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name.startsWith('on') && typeof value === 'function') element.addEventListener(name.slice(2), value);
    else if (name === 'class') element.setAttribute('class', value);
    else if (name === 'style' && typeof value === 'object') Object.assign(element.style, value);
    else if (name === 'value' || name === 'checked' || name === 'selected' || name === 'disabled') element[name] = value;
    else element.setAttribute(name, value === true ? '' : String(value));
  }
  append(element, children);
  return element;
}

function append(element, children) {
  for (const child of children) {
    if (child === undefined || child === null || child === false) continue;
    if (Array.isArray(child)) append(element, child);
    else element.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

/** An SVG element. */
export function s(tag, attributes, ...children) {
  return h(`svg:${tag}`, attributes, ...children);
}

/** Replaces the children of `element`. */
export function replace(element, ...children) {
  element.replaceChildren();
  append(element, children);
  return element;
}

/** A function that calls `change` only when one of its inputs changed (by identity); answers
 *  whether it called it. */
export function whenChanged(change) {
  let last = null;
  return (inputs) => {
    if (last && last.length === inputs.length && last.every((value, i) => Object.is(value, inputs[i]))) return false;
    last = inputs;
    change();
    return true;
  };
}

/** A renderer that rebuilds `element` only when one of its inputs changed (by identity);
 *  answers whether it rebuilt. */
export function renderWhenChanged(element, build) {
  return whenChanged(() => replace(element, build()));
}

/** A renderer that rebuilds `element` only when its inputs changed in content (compared as JSON
 *  text), for values that arrive as new objects with every update of the host. */
export function renderWhenContentChanged(element, build) {
  let last = null;
  return (inputs) => {
    const key = JSON.stringify(inputs);
    if (key === last) return;
    last = key;
    replace(element, build());
  };
}

/** Puts `nodes` into `parent` in this order, moving only what must move, so that the nodes kept
 *  keep their focus and the parent its scroll position. */
export function patchChildren(parent, nodes) {
  const wanted = new Set(nodes);
  for (const child of [...parent.childNodes]) if (!wanted.has(child)) child.remove();
  let cursor = parent.firstChild;
  for (const node of nodes) {
    if (node === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(node, cursor);
  }
}
