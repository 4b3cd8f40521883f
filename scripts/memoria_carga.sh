#!/usr/bin/env bash
# Resident memory of the real kvtserver before, under and after two loads,
# on loopback only, with a fresh database in a folder of its own:
#   1. a mutation fuzz of valid requests: 16 keep-alive connections sending
#      the master's valid REST calls (reads, lists, writes) with bytes of
#      their path or body changed, cut, doubled or swapped;
#   2. 40 readers of a large answer: each its own connection, reading a
#      register of long texts (about 20 MB of JSON) again and again;
#   3. 40 slow readers of a 4 MB answer (20 rows of that register): each its
#      own keep-alive connection, taking the answer again and again at
#      800 KB/s, as a slow link does, then closing; measured against the
#      figure after a warm-up (one such answer read at once).
# After each load the server is left idle a few seconds: its memory should
# come back near the idle figure; it gives back what its allocator kept
# once 2 s pass without a request or a reply let go. Every load stops by
# itself.
# Usage: scripts/memoria_carga.sh [build folder] [fuzz seconds] [reading seconds] [slow reading seconds]
set -euo pipefail
build_dir=${1:-build}
fuzz_seconds=${2:-60}
read_seconds=${3:-30}
slow_seconds=${4:-20}
server="$build_dir/app/kvtserver"

work=$(mktemp -d /tmp/kvt-memoria-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
password="senha-de-memoria"
cat > "$work/kvtserver.ini" <<INI
[SERVIDOR]
PortaHTTP=$port
EnderecoEscuta=127.0.0.1
CaminhoBancoDados=$work/kvt.fdb
SenhaInicialMestre=$password
INI
"$server" --config "$work/kvtserver.ini" --create-database >/dev/null
"$server" --config "$work/kvtserver.ini" >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 300); do grep -q "servindo na porta" "$work/out.txt" && break; sleep 0.1; done
grep -q "servindo na porta" "$work/out.txt" || { echo "did not start: $(cat "$work/out.txt")" >&2; exit 1; }

rss() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
# The memory watch gives memory back after 2 idle seconds; a few more for
# the requests still finishing.
settle() { sleep 6; }

KVT_PORTA=$port KVT_SENHA=$password KVT_PID=$pid \
  KVT_FUZZ=$fuzz_seconds KVT_LEITURA=$read_seconds KVT_LENTA=$slow_seconds python3 - <<'PY'
import base64, json, os, random, socket, threading, time, urllib.parse

porta = int(os.environ["KVT_PORTA"])
pid = os.environ["KVT_PID"]
auth = "Basic " + base64.b64encode(("Tolvin:" + os.environ["KVT_SENHA"]).encode()).decode()
B = "/kvt/rest/TServerMethods/"

def rss():
    with open(f"/proc/{pid}/status") as f:
        for linha in f:
            if linha.startswith("VmRSS:"):
                return int(linha.split()[1]) / 1024
    return 0.0

def pedido(metodo, caminho, corpo=b""):
    cabeca = (f"{metodo} {caminho} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: {auth}\r\n"
              f"Content-Length: {len(corpo)}\r\n\r\n").encode()
    return cabeca + corpo

def ler_cabeca(s, pedaco=65536):
    # The status, the body's length and the first bytes of the body.
    dados = b""
    while b"\r\n\r\n" not in dados:
        parte = s.recv(pedaco)
        if not parte:
            raise ConnectionError
        dados += parte
    cabeca, resto = dados.split(b"\r\n\r\n", 1)
    tamanho = 0
    for linha in cabeca.split(b"\r\n")[1:]:
        nome, _, valor = linha.partition(b":")
        if nome.strip().lower() == b"content-length":
            tamanho = int(valor)
    return int(cabeca.split()[1]), tamanho, resto

def ler_resposta(s):
    status, tamanho, resto = ler_cabeca(s)
    while len(resto) < tamanho:
        parte = s.recv(1 << 20)
        if not parte:
            raise ConnectionError
        resto += parte
    return status, resto

def chamar(metodo, caminho, corpo=b""):
    with socket.create_connection(("127.0.0.1", porta), timeout=30) as s:
        s.sendall(pedido(metodo, caminho, corpo))
        return ler_resposta(s)

def q(texto):
    return urllib.parse.quote(texto, safe="")

def delta(classe, campos):
    return json.dumps([{"ClasseServidor": classe}, campos]).encode()

# The data: one hundred report scripts of 100 KB of text each (about 20 MB of JSON).
texto = "SELECT 1 AS N FROM RDB$DATABASE" + "\n" * (100 * 1024)
for i in range(100):
    status, _ = chamar("PUT", B + "InserirDados",
                       delta("TBD_ScriptSQL", {"TDESCRICAO": [f"Relatório {i}", 1, 80], "MQUERY": [texto, 5, 0],
                                               "LATIVO": ["T", 1, 1]}))
    assert status == 200, status
leitura_grande = B + "GetDados/" + q("TBD_ScriptSQL.SQLCadastro") + "/" + q("[{}]") + "/False/0/False"
leitura_4mb = B + "GetDados/" + q("TBD_ScriptSQL.SQLCadastro") + "/" + q("[{}]") + "/False/20/False"

# Valid requests the fuzz starts from.
validos = [
    ("GET", B + "VersaoServidor", b""),
    ("GET", B + "GetIdUsuarioAutenticado", b""),
    ("GET", B + "GetDados/" + q("TBD_Usuario.SQLCadastro") + "/" + q("[{}]") + "/False/0/False", b""),
    ("GET", B + "GetDados/" + q("TBD_Usuario.SQLValorCampoTabela") + "/" +
     q('[{"CAMPO":["TDESCRICAO, LATIVO",1,0]}]') + "/False/0/False", b""),
    ("GET", B + "GetDados/" + q("TBD_Paises.SQLCadastro") + "/" + q("[{}]") + "/False/0/False", b""),
    ("PUT", B + "InserirDados", delta("TBD_Paises", {"TDESCRICAO": ["País", 1, 80], "TCODIGOBACEN": ["1", 1, 5]})),
    ("POST", B + "AtualizarDados/1", delta("TBD_Paises", {"TDESCRICAO": ["Outro", 1, 80]})),
    ("GET", B + "ObterChave/TPAISES", b""),
]

def mutar(rnd, texto):
    if not texto:
        return texto
    b = bytearray(texto)
    for _ in range(rnd.randint(1, 4)):
        escolha = rnd.randrange(5)
        i = rnd.randrange(len(b))
        if escolha == 0:
            b[i] = rnd.randrange(256)
        elif escolha == 1:
            del b[i:i + rnd.randint(1, 8)]
        elif escolha == 2:
            b[i:i] = b[i:i + rnd.randint(1, 16)] * rnd.randint(1, 4)
        elif escolha == 3:
            j = rnd.randrange(len(b))
            b[i], b[j] = b[j], b[i]
        else:
            b[i:i] = rnd.choice([b"%", b"/", b"[", b"{", b"\"", b"'", b"\\", b"%00", b"..", b"\xff"])
        if not b:
            break
    return bytes(b)

contagem = {"fuzz": 0, "leituras": 0, "lentas": 0, "falhas": 0}
trava = threading.Lock()

def fuzz(semente, fim):
    rnd = random.Random(semente)
    s = None
    while time.monotonic() < fim:
        metodo, caminho, corpo = rnd.choice(validos)
        caminho = mutar(rnd, caminho.encode()).decode("latin-1")
        caminho = "/" + caminho.lstrip("/").replace(" ", "%20").replace("\r", "").replace("\n", "")
        corpo = mutar(rnd, corpo)
        try:
            if s is None:
                s = socket.create_connection(("127.0.0.1", porta), timeout=30)
            s.sendall(pedido(metodo, caminho, corpo))
            ler_resposta(s)
            with trava:
                contagem["fuzz"] += 1
        except (OSError, ConnectionError, ValueError, IndexError):
            with trava:
                contagem["falhas"] += 1
            if s is not None:
                s.close()
            s = None
    if s is not None:
        s.close()

def leitor(fim):
    while time.monotonic() < fim:
        try:
            status, corpo = chamar("GET", leitura_grande)
            with trava:
                contagem["leituras"] += 1
        except (OSError, ConnectionError):
            with trava:
                contagem["falhas"] += 1

def leitor_lento(fim):
    # On one keep-alive connection, the answer again and again, each taken
    # 16 KB every 20 ms (800 KB/s, as a slow link) until the time is up;
    # then the connection closed.
    try:
        with socket.create_connection(("127.0.0.1", porta), timeout=60) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)
            while time.monotonic() < fim:
                s.sendall(pedido("GET", leitura_4mb))
                _, tamanho, resto = ler_cabeca(s, 16384)
                lidos = len(resto)
                while lidos < tamanho:
                    parte = s.recv(16384)
                    if not parte:
                        raise ConnectionError
                    lidos += len(parte)
                    time.sleep(0.02)
                with trava:
                    contagem["lentas"] += 1
    except (OSError, ConnectionError):
        with trava:
            contagem["falhas"] += 1

def carga(nome, alvo, argumentos, segundos):
    fim = time.monotonic() + segundos
    threads = [threading.Thread(target=alvo, args=a + (fim,)) for a in argumentos]
    for t in threads:
        t.start()
    pico = 0.0
    while any(t.is_alive() for t in threads):
        pico = max(pico, rss())
        time.sleep(0.5)
    for t in threads:
        t.join()
    return pico

def apos():
    time.sleep(6)  # the server gives memory back after 2 idle seconds
    return rss()

time.sleep(3)
ocioso = rss()
print(f"idle (after the first log-in and 10 MB of data): {ocioso:.1f} MB")
pico = carga("fuzz", fuzz, [(i,) for i in range(16)], int(os.environ["KVT_FUZZ"]))
depois = apos()
print(f"mutation fuzz, 16 connections, {os.environ['KVT_FUZZ']} s ({contagem['fuzz']} requests): "
      f"peak {pico:.1f} MB, after {depois:.1f} MB ({100 * depois / ocioso:.0f}% of idle)")
pico = carga("leitores", leitor, [() for _ in range(40)], int(os.environ["KVT_LEITURA"]))
depois = apos()
print(f"40 readers of a 20 MB answer, {os.environ['KVT_LEITURA']} s ({contagem['leituras']} answers): "
      f"peak {pico:.1f} MB, after {depois:.1f} MB ({100 * depois / ocioso:.0f}% of idle)")
status, corpo = chamar("GET", leitura_4mb)
assert status == 200, status
aquecido = apos()
pico = carga("lentos", leitor_lento, [() for _ in range(40)], int(os.environ["KVT_LENTA"]))
depois = apos()
print(f"40 slow readers of a {len(corpo) / 1e6:.1f} MB answer over {os.environ['KVT_LENTA']} s "
      f"({contagem['lentas']} answers): after the warm-up {aquecido:.1f} MB, peak {pico:.1f} MB, "
      f"after {depois:.1f} MB ({depois - aquecido:+.1f} MB from the warm-up)")
print(f"connections lost or refused by the client side: {contagem['falhas']}")
PY
