// Addresses of press workstations as the user types them: an IPv4 address or a host name,
// whose CouchDB server answers on port 5984.

const HOST_NAME_LENGTH = 253;
const LABEL = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/;

/** Whether `text` is an IPv4 address in dotted decimal form (four numbers 0 to 255). */
export function isIPv4(text) {
  const parts = String(text ?? '').split('.');
  return parts.length === 4 && parts.every((part) => /^\d{1,3}$/.test(part) && Number(part) <= 255);
}

/** Whether `text` is a host name: labels of letters, digits and inner hyphens, joined by
 *  points. A name whose last label is a number would be a mistyped IPv4 address ("127.0.0")
 *  and is none. */
export function isHostName(text) {
  const name = String(text ?? '');
  if (name === '' || name.length > HOST_NAME_LENGTH) return false;
  const labels = name.split('.');
  return labels.every((label) => LABEL.test(label)) && !/^\d+$/.test(labels[labels.length - 1]);
}

/** Whether `text` (blanks around it aside) can be the address of a workstation. */
export function isWorkstationAddress(text) {
  const address = String(text ?? '').trim();
  return isIPv4(address) || isHostName(address);
}
