#!/usr/bin/env bash
# Starts the server from the build folder. The data folder (default data/)
# holds the settings file, the embedded database (created here when
# missing), the logs and the backups.
set -euo pipefail
build_dir=${1:-build}
config=${2:-data/kvtserver.ini}
server="$build_dir/app/kvtserver"

data_dir=$(dirname "$config")
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
database="$data_dir/kvt.fdb"

# A settings file of our own on first run (the server itself refuses a
# --config that names no file); an existing one is kept, only given a
# database path when it has none. Names are matched in any case, as the
# server reads them.
if [ ! -f "$config" ]; then
  cat > "$config" <<INI
[SERVIDOR]
BaseTeste=1
EmailDestinatarioTeste=
BackupAutomatico=0
PortaTCP=211
PortaHTTP=8080
CaminhoBancoDados=$database
IndiceBancoDados=2
CertificadoServidor=0
UsuarioMestre=Tolvin
INI
elif ! grep -Eiq '^CaminhoBancoDados=.+' "$config"; then
  sed -i "s|^CaminhoBancoDados=.*|CaminhoBancoDados=$database|I" "$config"
  grep -qi '^CaminhoBancoDados=' "$config" || sed -i "/^\[SERVIDOR\]/Ia CaminhoBancoDados=$database" "$config"
fi

"$server" --config "$config" --create-database

setting() { sed -n "s/^$1=//Ip" "$config" | head -n 1 | tr -d '\r'; }
port=$(setting PortaHTTP); port=${port:-8080}
user=$(setting UsuarioMestre); user=${user:-Tolvin}
password=$(setting SenhaInicialMestre)

echo
echo "KVT server on http://localhost:$port/kvt/rest/ (settings: $config)"
if [ -n "$password" ]; then
  echo "Log in as '$user' with the initial password from the settings (SenhaInicialMestre)."
  echo "  curl -u '$user:$password' http://localhost:$port/kvt/rest/TServerMethods/VersaoServidor"
else
  echo "Log in as '$user'. On the first start the server generates the password and prints it"
  echo "once below (\"Senha inicial do usuário mestre\"); keep it."
  echo "  curl -u '$user:<password>' http://localhost:$port/kvt/rest/TServerMethods/VersaoServidor"
fi
echo "Stop with Ctrl+C."
echo
exec "$server" --config "$config"
