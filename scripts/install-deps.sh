#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need, when missing.
# As root it runs apt-get; as another user it prints the line to run.
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev
  qt6-translations-l10n
  qt6-image-formats-plugins
  libcurl4-openssl-dev
  libjpeg62-turbo-dev
  fonts-dejavu-core
  ftp
  python3-pyftpdlib
  vsftpd
  xz-utils
  php-cli php-mysql php-gd php-mbstring php-xml
  mariadb-server mariadb-client
  openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
