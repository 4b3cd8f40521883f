#!/usr/bin/env bash
# Installs every Debian package the build, the tests and a running server need.
# Idempotent: packages already present are skipped, and the package lists are
# refreshed at most once per run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  # database: client library, headers, embedded engine and the gbak tool;
  # the server, which the `server` tests start themselves on a port of their
  # own (the package's own service need not run)
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  # network, JSON, XML, crypto
  libboost-dev libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev
  libxml2-dev libxml2-utils libxmlsec1-dev libssl-dev libsodium-dev zlib1g-dev
  # the first entry of zipped documents in the tax authorities' answers
  libminizip-dev
  # Unicode normalisation of users' names (also pulled in by libxml2)
  libicu-dev
  # NF-e: signatures checked with the xmlsec1 tool, certificates on tokens
  # (PKCS#11 through libp11 and its OpenSSL engine), a software token for the tests
  xmlsec1 libp11-dev libengine-pkcs11-openssl softhsm2
  # logging, command line, time zones
  libspdlog-dev libfmt-dev libcli11-dev libhowardhinnant-date-dev tzdata
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the README's examples call the server with curl, and a test runs them
  curl
  # the local SMTP server the e-mail tests send to
  python3-aiosmtpd
  # the operator console's browser test drives the system's Chromium
  chromium chromium-driver
)
# `setup.sh lint` adds the formatter and clang-tidy that `make lint` runs.
if [ "${1:-}" = "lint" ]; then
  PACKAGES+=(clang-format-14 clang-tidy-14)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
