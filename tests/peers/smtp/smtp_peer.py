"""SMTP test server: aiosmtpd on a loopback address, storing every message it receives.

Usage: /usr/bin/python3 smtp_peer.py --host H --port P --dir D [--cert C --key K] [--user U]
  --cert/--key  offer STARTTLS with this certificate and require it before MAIL
  --user        require AUTH with this user; the password comes from $MV_SMTP_PASSWORD
Each message is stored as D/NNNNNN.eml (the raw message) and D/NNNNNN.json (its envelope and
its From, To and Subject as Python's mail parser decodes them), the JSON written last. Prints "ready" once the server greets; exits with status 3 when the
address cannot be bound.
"""
import argparse
import email
import email.policy
import errno
import itertools
import json
import os
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class StoringHandler:
    def __init__(self, folder):
        self.folder = folder
        self.numbers = itertools.count(1)

    async def handle_DATA(self, server, session, envelope):
        stem = os.path.join(self.folder, "%06d" % next(self.numbers))
        content = envelope.original_content or envelope.content
        write_atomically(stem + ".eml", content)
        envelope_json = {"mail_from": envelope.mail_from, "rcpt_tos": list(envelope.rcpt_tos),
                         "decoded": decoded_headers(content)}
        write_atomically(stem + ".json", json.dumps(envelope_json).encode("utf-8"))
        return "250 Message accepted for delivery"


def decoded_headers(content):
    message = email.message_from_bytes(content, policy=email.policy.default)
    return {name: str(message[name] or "") for name in ("From", "To", "Subject")}


def write_atomically(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as file:
        file.write(data)
    os.replace(temporary, path)


def make_authenticator(user, password):
    expected = (user.encode("utf-8"), password.encode("utf-8"))

    def authenticate(server, session, envelope, mechanism, auth_data):
        given = (getattr(auth_data, "login", None), getattr(auth_data, "password", None))
        if given == expected:
            return AuthResult(success=True)
        # handled=False lets aiosmtpd answer 535 itself; otherwise the client never hears back.
        return AuthResult(success=False, handled=False)

    return authenticate


def exit_with_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    args = parser.parse_args()

    options = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        options.update(tls_context=context, require_starttls=True)
    if args.user:
        options.update(auth_required=True, auth_require_tls=bool(args.cert),
                       authenticator=make_authenticator(args.user, os.environ.get("MV_SMTP_PASSWORD", "")))

    controller = Controller(StoringHandler(args.dir), hostname=args.host, port=args.port, **options)
    try:
        controller.start()
    except OSError as error:
        print("cannot listen on %s:%d: %s" % (args.host, args.port, error), file=sys.stderr, flush=True)
        sys.exit(3 if error.errno in (errno.EADDRINUSE, errno.EADDRNOTAVAIL) else 1)
    print("ready", flush=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
