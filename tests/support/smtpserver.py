#!/usr/bin/python3
"""A real SMTP server for the mail tests (Debian's python3-aiosmtpd) on 127.0.0.1.

    smtpserver.py FOLDER PORT MODE [USER PASSWORD]

MODE: "plain" (no AUTH offered), "login", "cram", "both" (AUTH LOGIN and CRAM-MD5), or
"noehlo" (EHLO refused, so that clients fall back to HELO). The server writes FOLDER/port once
it listens (the port number; "error: ..." when it cannot bind), FOLDER/commands.txt with every
EHLO, HELO, AUTH, MAIL and RCPT command line and each credential line it received in AUTH,
FOLDER/mail-N.eml with each message's bytes as received (after the server removed the doubled
leading dots), and FOLDER/stopped when it has stopped. It stops when FOLDER/stop appears, or
after 300 seconds."""
import base64
import hmac
import os
import secrets
import sys
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, MISSING

# aiosmtpd's notes about its own future API are no test output.
warnings.simplefilter("ignore")

folder, port, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# The server's own output goes to a file of its folder, never to the test's output, which it
# shares when the test starts it (its event loop would make that output non-blocking).
log = os.open(os.path.join(folder, "server.log"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
null = os.open(os.devnull, os.O_RDONLY)
os.dup2(null, 0)
os.dup2(log, 1)
os.dup2(log, 2)
user = sys.argv[4].encode() if len(sys.argv) > 4 else b""
password = sys.argv[5].encode() if len(sys.argv) > 5 else b""


def record(line):
    with open(os.path.join(folder, "commands.txt"), "a", encoding="latin-1") as f:
        f.write(line + "\n")


class Handler:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        path = os.path.join(folder, "mail-%d.eml" % Handler.count)
        with open(path + ".part", "wb") as f:
            f.write(envelope.original_content)
        os.replace(path + ".part", path)
        return "250 2.0.0 Message accepted for delivery"

    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%s.%d@127.0.0.1>" % (secrets.token_hex(8), int(time.time()))).encode()
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=False)
        record("CREDENTIAL " + base64.b64encode(response).decode())
        name, _, digest = response.rpartition(b" ")
        expected = hmac.new(password, challenge, "md5").hexdigest().encode()
        ok = name == user and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False)


class RecordingSMTP(SMTP):
    async def smtp_EHLO(self, arg):
        record("EHLO " + (arg or ""))
        if mode == "noehlo":
            await self.push("502 5.5.1 EHLO not accepted here")
            return
        await super().smtp_EHLO(arg)

    async def smtp_HELO(self, arg):
        record("HELO " + (arg or ""))
        await super().smtp_HELO(arg)

    async def smtp_AUTH(self, arg):
        record("AUTH " + (arg or ""))
        await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        record("MAIL " + (arg or ""))
        await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        record("RCPT " + (arg or ""))
        await super().smtp_RCPT(arg)

    async def challenge_auth(self, challenge, encode_to_b64=True, **kwargs):
        response = await super().challenge_auth(challenge, encode_to_b64, **kwargs)
        if response is not MISSING and not (isinstance(challenge, bytes) and challenge.startswith(b"<")):
            record("CREDENTIAL " + base64.b64encode(response).decode())
        return response


def authenticate(server, session, envelope, mechanism, data):
    ok = data.login == user and data.password == password
    return AuthResult(success=ok, handled=False)


class RecordingController(Controller):
    def factory(self):
        return RecordingSMTP(self.handler, **self.SMTP_kwargs)


excluded = {"plain": [], "noehlo": [], "login": ["PLAIN", "CRAM-MD5"], "cram": ["PLAIN", "LOGIN"],
            "both": ["PLAIN"]}[mode]
offers_auth = mode in ("login", "cram", "both")
controller = RecordingController(Handler(), hostname="127.0.0.1", port=port,
                                 auth_require_tls=not offers_auth,
                                 auth_exclude_mechanism=excluded, authenticator=authenticate,
                                 ready_timeout=10)
try:
    controller.start()
except Exception as error:  # the port is taken or needs rights
    with open(os.path.join(folder, "port"), "w") as f:
        f.write("error: %s\n" % error)
    sys.exit(1)
with open(os.path.join(folder, "port.part"), "w") as f:
    f.write("%d\n" % port)
os.replace(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
deadline = time.time() + 300
while not os.path.exists(os.path.join(folder, "stop")) and time.time() < deadline:
    time.sleep(0.05)
controller.stop()
open(os.path.join(folder, "stopped"), "w").close()
