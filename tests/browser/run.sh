#!/usr/bin/env bash
# The operator console driven by headless Chromium: open the console, start
# the service, see "ATIVA", take a backup and see its log line, stop the
# service, see "PARADA". Installs what it needs itself: Debian's Chromium
# when missing, and playwright-core (driving that Chromium, no browser of
# its own) into the work folder, from the lock file beside this script.
# Usage: run.sh <kvtserver executable> <work folder>
set -euo pipefail
server=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v chromium >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends chromium chromium-driver >/dev/null
fi

mkdir -p "$work/node"
work=$(cd "$work" && pwd)
if ! cmp -s "$here/package-lock.json" "$work/node/package-lock.json" || [ ! -d "$work/node/node_modules/playwright-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/node/"
  (cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/console.test.cjs" "$work/node/"

data=$(mktemp -d "$work/run-XXXXXX")
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

free_port() {
  node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}
http_port=$(free_port)
console_port=$(free_port)
database="$data/kvt.fdb"

# The database is created first; the console then starts with an empty
# path, so the service starts only when the test presses the button.
printf '[SERVIDOR]\nCaminhoBancoDados=%s\n' "$database" >"$data/criar.ini"
"$server" --config "$data/criar.ini" --create-database >/dev/null
cat >"$data/kvtserver.ini" <<INI
[SERVIDOR]
PortaHTTP=$http_port
PortaConsole=$console_port
EnderecoEscuta=127.0.0.1
CaminhoBancoDados=
SenhaInicialMestre=senha-do-teste
INI
"$server" --config "$data/kvtserver.ini" >"$data/out.txt" 2>&1 &
pid=$!
# Waits for the console's line, as long as a loaded machine may need; the
# bound is only reached when the program never gets there.
for _ in $(seq 1200); do grep -q "console do operador em" "$data/out.txt" && break; sleep 0.1; done
if ! grep -q "console do operador em" "$data/out.txt"; then
  cat "$data/out.txt" >&2
  exit 1
fi

KVT_CONSOLE_URL="http://127.0.0.1:$console_port/console/" KVT_PORTA_HTTP="$http_port" KVT_BANCO="$database" \
  KVT_PERFIL="$data/perfil" CHROMIUM="$(command -v chromium)" node "$work/node/console.test.cjs"
