#!/usr/bin/env bash
# Starts the server from the build folder. The data folder (default data/)
# holds the settings file, the embedded database (created here when
# missing), the logs and the backups. A settings file named on the command
# line must exist; the default one is written on the first run.
set -euo pipefail
build_dir=${1:-build}
config=${2:-}
server="$build_dir/app/kvtserver"

if [ -n "$config" ]; then
  if [ ! -f "$config" ]; then
    echo "O arquivo de configuração '$config' (CONFIG) não existe: confira o caminho, ou crie o arquivo com a seção [SERVIDOR]." >&2
    exit 2
  fi
else
  config=data/kvtserver.ini
fi

data_dir=$(dirname -- "$config")
mkdir -p -- "$data_dir"
data_dir=$(cd -- "$data_dir" && pwd)
database="$data_dir/kvt.fdb"

# A settings file of our own on first run (the server itself refuses a
# --config that names no file).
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
fi

# The settings are read by the server itself, as it reads them when it
# starts (any encoding it takes, names in any case, quotes taken off).
setting() { sed -n "s/^$1=//p" <<<"$settings" | head -n 1; }
settings=$("$server" --config "$config" --mostrar-configuracao)
if [ -z "$(setting CaminhoBancoDados)" ]; then
  "$server" --config "$config" --gravar-caminho-banco "$database"
  settings=$("$server" --config "$config" --mostrar-configuracao)
fi

"$server" --config "$config" --create-database

port=$(setting PortaHTTP)
user=$(setting UsuarioMestre)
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
