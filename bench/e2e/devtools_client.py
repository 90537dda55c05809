"""A small DevTools protocol client over MVReport's debugging endpoint (a Unix socket of the
account): finds a page target and sends commands over its WebSocket, without packages beyond the
standard library."""
import base64
import json
import os
import socket
import struct
import time
import http.client


class UnixConnection(http.client.HTTPConnection):
    """An HTTP connection to a Unix socket."""

    def __init__(self, socket_path, timeout):
        super().__init__('localhost', timeout=timeout)
        self.socket_path = socket_path

    def connect(self):
        self.sock = connect_unix(self.socket_path, self.timeout)


def connect_unix(socket_path, timeout):
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.settimeout(timeout)
    connection.connect(socket_path)
    return connection


def page_targets(socket_path):
    connection = UnixConnection(socket_path, timeout=2)
    try:
        connection.request('GET', '/json/list')
        return [target for target in json.load(connection.getresponse()) if target.get('type') == 'page']
    finally:
        connection.close()


def wait_for_page(socket_path, address_part, limit):
    """The WebSocket path of the first page whose address holds `address_part`."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            for target in page_targets(socket_path):
                if address_part in target.get('url', ''):
                    return target['webSocketDebuggerUrl']
        except (OSError, ValueError, http.client.HTTPException):
            pass
        time.sleep(0.02)
    raise TimeoutError('no page at %s within %d s' % (address_part, limit))


class PageSession:
    """One WebSocket to a page target; commands answer their result, events are kept."""

    def __init__(self, socket_path, websocket_url, timeout=60):
        host_port, path = websocket_url.split('://', 1)[1].split('/', 1)
        self.socket = connect_unix(socket_path, timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(('GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
                             'Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n'
                             % (path, host_port, key)).encode())
        reply = b''
        while b'\r\n\r\n' not in reply:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise ConnectionError('the browser closed the WebSocket handshake')
            reply += chunk
        if b' 101 ' not in reply.split(b'\r\n', 1)[0]:
            raise ConnectionError('WebSocket refused: %r' % reply[:200])
        self.buffer = reply.split(b'\r\n\r\n', 1)[1]
        self.next_id = 0
        self.events = []

    def close(self):
        self.socket.close()

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.socket.recv(1 << 16)
            if not chunk:
                raise ConnectionError('the browser closed the WebSocket')
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _receive(self):
        message = b''
        while True:
            head = self._read(2)
            final, length = head[0] & 0x80, head[1] & 0x7F
            if length == 126:
                length = struct.unpack('>H', self._read(2))[0]
            elif length == 127:
                length = struct.unpack('>Q', self._read(8))[0]
            message += self._read(length)
            if final:
                return json.loads(message)

    def _send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack('>H', len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack('>Q', len(payload))
        masked = bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))
        self.socket.sendall(header + mask + masked)

    def command(self, method, **params):
        self.next_id += 1
        own = self.next_id
        self._send(json.dumps({'id': own, 'method': method, 'params': params}))
        while True:
            message = self._receive()
            if message.get('id') == own:
                if 'error' in message:
                    raise RuntimeError('%s: %s' % (method, message['error']))
                return message.get('result', {})
            self.events.append(message)

    def evaluate(self, expression):
        """The value of a page expression (promises awaited)."""
        result = self.command('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError('page: %s' % json.dumps(result['exceptionDetails'])[:500])
        return result.get('result', {}).get('value')

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.command('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def type_key(self, text):
        """One key stroke that types `text` (one character), or Backspace when `text` is None."""
        if text is None:
            common = dict(key='Backspace', code='Backspace', windowsVirtualKeyCode=8)
            self.command('Input.dispatchKeyEvent', type='rawKeyDown', **common)
        else:
            common = dict(key=text)
            self.command('Input.dispatchKeyEvent', type='keyDown', text=text, **common)
        self.command('Input.dispatchKeyEvent', type='keyUp', **common)
