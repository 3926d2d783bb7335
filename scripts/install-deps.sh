#!/usr/bin/env bash
# Installs only what is missing: Debian packages from scripts/apt-packages.txt, the interface's
# npm packages, the LiveKit server and the host's Rust crates. Quiet and quick when everything
# is already there. The steps that only need the network or Go run beside the Debian step, so a
# fresh machine waits for the slowest of them rather than for their sum.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v node >/dev/null || { echo "Node.js is required (node 20 or newer)" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
npm_packages() {
  local stamp=ui/node_modules/.quorvel-installed
  if [[ ! -f $stamp || ui/package-lock.json -nt $stamp ]]; then
    echo "installing npm packages (npm ci)"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
}

# The LiveKit media server used by `make run` and the voice tests, built from the Go module
# registry into a project-local tools folder (later versions need modules the registry lacks).
livekit_server() {
  local version=v1.13.5 bin=.tools/bin/livekit-server
  if [[ ! -x $bin || "$(cat .tools/livekit-version 2>/dev/null)" != "$version" ]]; then
    command -v go >/dev/null || { echo "Go is required to build the LiveKit server" >&2; return 1; }
    echo "building the LiveKit server $version (go install)"
    mkdir -p .tools/bin
    GOBIN="$PWD/.tools/bin" go install "github.com/livekit/livekit-server/cmd/server@$version"
    mv .tools/bin/server "$bin"
    echo "$version" > .tools/livekit-version
  fi
}

# The host's media elements are Rust crates: fetch them now so the build itself runs offline.
rust_crates() {
  [[ -f host/media/native/Cargo.lock ]] || return 0
  command -v cargo >/dev/null || { echo "Rust (cargo) is required to build the host's media plane" >&2; return 1; }
  cargo fetch --locked --manifest-path host/media/native/Cargo.toml -q
}

npm_packages & npm_job=$!
livekit_server & livekit_job=$!
rust_crates & crates_job=$!

mapfile -t wanted < <(grep -v -e '^#' -e '^$' scripts/apt-packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
apt_status=0
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "installing Debian packages: ${missing[*]}"
  { "${sudo_cmd[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; } ||
    apt_status=$?
fi

failed=()
((apt_status == 0)) || failed+=("Debian packages")
wait "$npm_job" || failed+=("npm packages")
wait "$livekit_job" || failed+=("LiveKit server")
wait "$crates_job" || failed+=("Rust crates")
if ((${#failed[@]})); then
  echo "install failed: ${failed[*]}" >&2
  exit 1
fi
