#!/usr/bin/env bash
# Load of the real kvtserver process, driven by wrk from another process:
# VersaoServidor with 64 keep-alive connections, Basic credentials on every
# request, against a Node.js peer answering the same request with the same
# body after the same per-request work (bench/peer/versao_servidor_peer.js
# says what it does), and the server's resident memory idle and under load.
# Both run at once; wrk loads them in turns, a few rounds, so that a machine
# shared with other work weighs on both alike. Each round prints the load
# average with its pair.
#   goals: at least 2.5 times the peer's rate; 50,000 requests/s on 8 cores;
#   under 64 MB idle, under 256 MB loaded.
# Usage: bench/rest_load.sh [build folder] [seconds per run] [rounds]
# PEER_PROCESSOS=N runs the peer as N processes sharing its port (1: Node's
# usual single process).
set -euo pipefail
build_dir=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
peer_processes=${PEER_PROCESSOS:-1}
server="$build_dir/app/kvtserver"
peer_js="$(dirname "$0")/peer/versao_servidor_peer.js"

install_missing() {  # command package
  if ! command -v "$1" >/dev/null; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends "$2" >/dev/null
  fi
}
install_missing wrk wrk
install_missing node nodejs

work=$(mktemp -d /tmp/kvt-rest-load-XXXXXX)
pid=""
peer_pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  [ -n "$peer_pid" ] && kill -TERM "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() {  # file text
  for _ in $(seq 100); do grep -q "$2" "$1" && return 0; sleep 0.1; done
  echo "did not start: $(cat "$1")" >&2
  return 1
}
port=$(free_port)
peer_port=$(free_port)
user="Tolvin"
password="senha-de-carga"
cat > "$work/kvtserver.ini" <<INI
[SERVIDOR]
PortaHTTP=$port
EnderecoEscuta=127.0.0.1
CaminhoBancoDados=$work/kvt.fdb
SenhaInicialMestre=$password
ConexoesPorEndereco=64
INI
"$server" --config "$work/kvtserver.ini" --create-database >/dev/null
"$server" --config "$work/kvtserver.ini" >"$work/out.txt" 2>&1 &
pid=$!
KVT_PEER_USUARIO="$user" KVT_PEER_SENHA="$password" \
  node "$peer_js" "$peer_port" "$work/peer.log" "$peer_processes" >"$work/peer-out.txt" 2>&1 &
peer_pid=$!
wait_for "$work/out.txt" "servindo na porta"
wait_for "$work/peer-out.txt" "servindo na porta"

path="/kvt/rest/TServerMethods/VersaoServidor"
url="http://127.0.0.1:$port$path"
peer_url="http://127.0.0.1:$peer_port$path"
auth="Authorization: Basic $(printf '%s' "$user:$password" | base64)"
# The first login of each pays the password hash; both answer the same body.
body=$(curl -sf -H "$auth" "$url")
peer_body=$(curl -sf -H "$auth" "$peer_url")
if [ "$body" != "$peer_body" ]; then
  echo "the peer answers $peer_body where the server answers $body" >&2
  exit 1
fi
sleep 1
rss() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
idle=$(rss)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
( while kill -0 "$pid" 2>/dev/null; do rss; echo; sleep 0.2; done ) >"$work/rss.txt" &
sampler=$!

load_run() {  # url output: prints the rate
  wrk -t4 -c64 -d"${seconds}s" --latency -H "$auth" "$1" >"$2"
  awk '/Requests\/sec/ {print $2}' "$2"
}
p50() { awk '$1 == "50%" {print $2}' "$1"; }
p99() { awk '$1 == "99%" {print $2}' "$1"; }

echo "VersaoServidor over HTTP, 64 connections, wrk -t4 on the same machine ($(nproc) cores), $seconds s per run;"
echo "the peer: Node.js $(node --version), $peer_processes process(es)"
ticks=0
requests=0
rates=()
ratios=()
for round in $(seq "$rounds"); do
  echo
  echo "round $round: $(uptime)"
  ticks_before=$(cpu_ticks)
  rate=$(load_run "$url" "$work/wrk.txt")
  ticks=$(( ticks + $(cpu_ticks) - ticks_before ))
  requests=$(( requests + $(awk '/requests in/ {print $1}' "$work/wrk.txt") ))
  peer_rate=$(load_run "$peer_url" "$work/wrk-peer.txt")
  ratio=$(echo "$rate / $peer_rate" | bc -l)
  printf '  kvtserver %10.0f requests/s (p50 %s, p99 %s)\n' "$rate" "$(p50 "$work/wrk.txt")" "$(p99 "$work/wrk.txt")"
  printf '  Node peer %10.0f requests/s (p50 %s, p99 %s)\n' "$peer_rate" "$(p50 "$work/wrk-peer.txt")" \
    "$(p99 "$work/wrk-peer.txt")"
  printf '  ratio %.2f (goal: at least 2.5)\n' "$ratio"
  rates+=("$rate")
  ratios+=("$ratio")
done
kill "$sampler" 2>/dev/null || true
peak=$(sort -n "$work/rss.txt" | tail -1)
# Server CPU time per request: on a machine shared with other work (and
# with wrk) this is steadier than the rate, and gives the rate that the
# server's own cores would allow.
cpu_us=$(echo "$ticks * 1000000 / $(getconf CLK_TCK) / $requests" | bc -l)
ceiling=$(echo "$(nproc) * 1000000 / $cpu_us" | bc -l)
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
rate=$(median "${rates[@]}")

echo
echo "kvtserver against the Node peer, median of $rounds rounds:"
printf '  ratio %.2f (goal: at least 2.5); kvtserver %.0f requests/s (goal 50000: %.0f%%)\n' \
  "$(median "${ratios[@]}")" "$rate" "$(echo "$rate / 500" | bc -l)"
printf '  server CPU per request %.1f us: %d cores would serve about %.0f requests/s\n' "$cpu_us" "$(nproc)" "$ceiling"
echo "  resident memory: idle $idle MB (goal < 64 MB), loaded peak $peak MB (goal < 256 MB)"
