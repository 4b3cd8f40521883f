#!/usr/bin/python3
"""A local SMTP server for the tests (aiosmtpd): plain, STARTTLS or TLS from
the first byte, AUTH for one user, each accepted message written to a folder
as <n>.eml with <n>.json (sender, recipients, login). Recipients at the
domain "recusado.test" are refused. Prints "pronto" once it listens."""

import argparse
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Gravador:
    def __init__(self, pasta, implicito):
        self.pasta = pasta
        self.implicito = implicito
        self.numero = 0
        self.trava = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@recusado.test"):
            return "550 destinatario recusado"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.trava:
            self.numero += 1
            base = os.path.join(self.pasta, "%06d" % self.numero)
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else ""
        dados = {"de": envelope.mail_from, "para": envelope.rcpt_tos, "login": login,
                 "tls": self.implicito or session.ssl is not None}
        # The message first, its description last: a reader sees only whole messages.
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.tmp", base + ".eml")
        with open(base + ".json.tmp", "w") as f:
            json.dump(dados, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--porta", type=int, required=True)
    p.add_argument("--pasta", required=True)
    p.add_argument("--modo", choices=["simples", "starttls", "tls"], default="simples")
    p.add_argument("--certificado")
    p.add_argument("--chave")
    p.add_argument("--usuario", default="")
    p.add_argument("--senha", default="")
    a = p.parse_args()

    def autenticar(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.usuario and \
            auth_data.password.decode() == a.senha
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    contexto = None
    if a.modo != "simples":
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(a.certificado, a.chave)
    parametros = dict(authenticator=autenticar, auth_required=False, auth_require_tls=False)
    if a.modo == "starttls":
        parametros["tls_context"] = contexto
    if a.modo == "tls":
        controlador = Controller(Gravador(a.pasta, True), hostname="127.0.0.1", port=a.porta, ssl_context=contexto,
                                 **parametros)
    else:
        controlador = Controller(Gravador(a.pasta, False), hostname="127.0.0.1", port=a.porta, **parametros)
    controlador.start()
    print("pronto", flush=True)
    parar = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: parar.set())
    signal.signal(signal.SIGINT, lambda *_: parar.set())
    parar.wait()
    controlador.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
