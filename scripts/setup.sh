#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine:
# Debian packages (as root, or through sudo) and the page's npm packages.
# Node.js comes from Debian only when no node is installed and the package
# sources offer one recent enough: Debian 12's own is too old for the page's
# build tools, so a missing or old Node.js stops the set-up with a message
# before anything is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Node.js check tells the user to run again what they ran.
export VELMORA_RERUN=${VELMORA_RERUN:-scripts/setup.sh}

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev nlohmann-json3-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  webkit2gtk-driver xvfb xauth x11-utils python3
  desktop-file-utils appstream
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""
apt_update() {
  [ -n "$updated" ] || $sudo apt-get update -q
  updated=1
}
apt_install() {
  echo "Installing: $*"
  apt_update
  # Without recommends: the webview needs none of them, and they double the download.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$@"
}

missing=()
if command -v node >/dev/null; then
  bash scripts/check_node.sh
else
  apt_update
  offered=$(apt-cache policy nodejs | sed -n 's/^ *Candidate: *//p')
  if [ -n "$offered" ] && [ "$offered" != "(none)" ] && bash scripts/check_node.sh --accepts "$offered"; then
    missing+=(nodejs)
  else
    echo "The package sources offer nodejs ${offered:-(none)}, which cannot build the page." >&2
    bash scripts/check_node.sh
  fi
fi

for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) || apt_install "${missing[@]}"
# npm usually comes with Node.js; Debian's only when it did not.
command -v npm >/dev/null || apt_install npm

bash scripts/check_node.sh
if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
