#!/usr/bin/env bash
# Load of the real kvtserver process, driven by wrk from another process:
# VersaoServidor with 64 keep-alive connections, Basic credentials on every
# request, and the server's resident memory idle and under that load.
#   goal: 50,000 requests/s on 8 cores; under 64 MB idle, under 256 MB loaded.
# Usage: bench/rest_load.sh [build folder] [seconds]
set -euo pipefail
build_dir=${1:-build}
seconds=${2:-20}
server="$build_dir/app/kvtserver"

if ! command -v wrk >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends wrk >/dev/null
fi

work=$(mktemp -d /tmp/kvt-rest-load-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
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
for _ in $(seq 100); do grep -q "servindo na porta" "$work/out.txt" && break; sleep 0.1; done
url="http://127.0.0.1:$port/kvt/rest/TServerMethods/VersaoServidor"
auth="Authorization: Basic $(printf '%s' "Tolvin:$password" | base64)"
curl -sf -H "$auth" "$url" >/dev/null  # the first login pays the password hash
sleep 1
rss() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
idle=$(rss)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
ticks_before=$(cpu_ticks)
peak=0
( while kill -0 "$pid" 2>/dev/null; do rss; echo; sleep 0.2; done ) >"$work/rss.txt" &
sampler=$!
wrk -t4 -c64 -d"${seconds}s" --latency -H "$auth" "$url" | tee "$work/wrk.txt"
kill "$sampler" 2>/dev/null || true
ticks=$(( $(cpu_ticks) - ticks_before ))
peak=$(sort -n "$work/rss.txt" | tail -1)
rate=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
# Server CPU time per request: on a machine shared with other work (and
# with wrk) this is steadier than the rate, and gives the rate that the
# server's own cores would allow.
cpu_us=$(echo "$ticks * 1000000 / $(getconf CLK_TCK) / $requests" | bc -l)
ceiling=$(echo "$(nproc) * 1000000 / $cpu_us" | bc -l)

echo
echo "VersaoServidor over HTTP, 64 connections, $(nproc) cores, wrk on the same machine:"
printf '  %s requests/s (goal 50000: %.0f%%)\n' "$rate" "$(echo "$rate / 500" | bc -l)"
printf '  server CPU per request %.1f us: %d cores would serve about %.0f requests/s\n' "$cpu_us" "$(nproc)" "$ceiling"
echo "  resident memory: idle $idle MB (goal < 64 MB), loaded peak $peak MB (goal < 256 MB)"
