#!/usr/bin/env bash
# Installs only what is missing: Debian packages from scripts/apt-packages.txt and the
# interface's npm packages. Quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(grep -v -e '^#' -e '^$' scripts/apt-packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "installing Debian packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

command -v node >/dev/null || { echo "Node.js is required (node 20 or newer)" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.quorvel-installed
if [[ ! -f $stamp || ui/package-lock.json -nt $stamp ]]; then
  echo "installing npm packages (npm ci)"
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  touch "$stamp"
fi
