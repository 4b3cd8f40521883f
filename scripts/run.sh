#!/usr/bin/env bash
# Starts the server from the build folder. The data folder (default data/)
# holds the settings file, the embedded database (created here only on the
# first run: a settings file this script writes, or one that names no
# database), the logs and the backups. A settings file named on the command
# line must exist; the default one is written on the first run.
#
# The settings path is data: it comes as the second argument or, from
# `make run CONFIG=...`, in the environment (KVT_CONFIG), and is only ever
# expanded inside double quotes, so blanks, quotes, backticks and dollar
# signs reach the server as they were typed.
set -euo pipefail
build_dir=${1:-build}
config=${2-${KVT_CONFIG-}}
server="$build_dir/app/kvtserver"

if [ -n "$config" ]; then
  if [ -d "$config" ]; then
    printf "O caminho '%s' (CONFIG) é uma pasta, não um arquivo de configuração: informe o arquivo dentro dela, como CONFIG='%s'.\n" "$config" "${config%/}/kvtserver.ini" >&2
    exit 2
  fi
  if [ ! -e "$config" ]; then
    printf "O arquivo de configuração '%s' (CONFIG) não existe: confira o caminho, ou crie o arquivo com a seção [SERVIDOR].\n" "$config" >&2
    exit 2
  fi
  default_folder=
else
  config=data/kvtserver.ini
  default_folder=1
fi

data_dir=$(dirname -- "$config")
mkdir -p -- "$data_dir"
# The folder's absolute name, links resolved (the server's working folder
# is so too); the "x" keeps a name that ends in a line break whole.
data_dir=$(CDPATH='' cd -- "$data_dir" && pwd -P && echo x)
data_dir=${data_dir%$'\n'x}
database="$data_dir/kvt.fdb"

# A settings file of our own on first run (the server itself refuses a
# --config that names no file); the database path goes in below. Anything
# else at the name (a FIFO, a device) is the server's to refuse: it reads
# only a plain file, and never waits on one.
if [ ! -e "$config" ] && [ ! -L "$config" ]; then
  cat > "$config" <<INI
[SERVIDOR]
BaseTeste=1
EmailDestinatarioTeste=
BackupAutomatico=0
PortaTCP=211
PortaHTTP=8080
IndiceBancoDados=2
CertificadoServidor=0
UsuarioMestre=Tolvin
INI
fi

# The settings are read by the server itself, as it reads them when it
# starts (any encoding it takes, names in any case, quotes taken off).
setting() { sed -n "s/^$1=//p" <<<"$settings" | head -n 1; }
settings=$("$server" --config="$config" --mostrar-configuracao)

# A taken port is said before any database or password is made.
"$server" --config="$config" --conferir-porta || exit $?

# The database is made here only where this script named it: beside a
# settings file that names none, or the default folder's own. Any other
# path is the operator's, and one that is not there is refused by the
# server itself ("não foi encontrado", exit code 7): a mistyped folder never
# becomes a new, empty company.
create=
if [ -z "$(setting CaminhoBancoDados)" ]; then
  # A line break in the folder's name would end the value in the settings
  # file and make the rest a line of its own: refused before anything is
  # written (the server refuses it too).
  if [[ $database == *[$'\n\r']* ]]; then
    printf "O caminho do banco de dados '%s' tem uma quebra de linha, que o arquivo de configuração '%s' não guarda: nada foi gravado nele. Use uma pasta de nome sem quebra de linha, ou informe CaminhoBancoDados no arquivo.\n" "$database" "$config" >&2
    exit 2
  fi
  "$server" --config="$config" --gravar-caminho-banco "$database"
  settings=$("$server" --config="$config" --mostrar-configuracao)
  create=1
elif [ -n "$default_folder" ] && [ "$(setting CaminhoBancoDados)" = "$database" ]; then
  create=1
fi
if [ -n "$create" ]; then
  "$server" --config="$config" --create-database
fi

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
exec "$server" --config="$config"
