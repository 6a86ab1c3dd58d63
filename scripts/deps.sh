#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present. As root it installs
# what is missing (adding the i386 architecture that 32-bit Wine needs) and fetches the
# emulator that runs 32-bit Wine where the kernel cannot; otherwise it prints the exact
# command to run and fails.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev libgtest-dev zlib1g-dev libzopfli-dev libdeflate-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine wine64 wine32:i386 fonts-wine xvfb xauth x11-apps x11-utils imagemagick
  python3 python3-pefile zip unzip libarchive-tools 7zip hyperfine time locales mtools man-db dpkg-dev
  osslsigncode openssl lintian
)
# The decoder's 32-bit fuzzer: clang -m32 links against these (the i386 fuzzer and sanitizer
# runtimes come with libclang-rt-14-dev); the C++ library's headers match the g++ clang finds.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  packages+=(libc6-dev-i386 lib32stdc++-12-dev)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
needs_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=true

install_packages() {
  [ ${#missing[@]} -eq 0 ] && ! $needs_i386 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run as root:" >&2
    $needs_i386 && echo "  dpkg --add-architecture i386 && apt-get update" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  $needs_i386 && dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Kernels that refuse 32-bit programs run 32-bit Wine through a user-mode emulator, registered
# by the tests inside a namespace of their own (tests/e2e/emulated.sh). Only qemu-user 10 or
# later works: older versions take MAP_FIXED_NOREPLACE as a hint and Wine's start loops for
# ever. Its static qemu-i386 is taken from the package without installing it or touching the
# system's apt sources; apt checks the download against Debian's signed archive as usual.
EMULATOR=/usr/local/lib/tarnix-tests/qemu-i386
EMULATOR_MIN_VERSION=1:10

# Prints where it put the emulator, or why it could not.
fetch_emulator() {
  local work=$1 codename candidate
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
  # The release itself (from trixie on) or its backports; a suite the mirror lacks is no error.
  printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian %s main\n' \
    "$codename" "$codename-backports" >"$work/sources.list"
  local apt_options=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -q update >"$work/update.log" 2>&1 || true
  candidate=$(apt-cache "${apt_options[@]}" show qemu-user 2>/dev/null |
    awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
  if [ -z "$candidate" ] || dpkg --compare-versions "$candidate" lt "$EMULATOR_MIN_VERSION"; then
    echo "Debian '$codename' offers no qemu-user of version 10 or later${candidate:+ (only $candidate)}." >&2
    return 1
  fi
  (cd "$work" && apt-get "${apt_options[@]}" -q download "qemu-user=$candidate" >"$work/download.log" 2>&1) ||
    { cat "$work/download.log" >&2; return 1; }
  mkdir -p "$(dirname "$EMULATOR")"
  dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -O ./usr/bin/qemu-i386 >"$EMULATOR.new"
  chmod 755 "$EMULATOR.new"
  mv "$EMULATOR.new" "$EMULATOR"
  echo "Fetched qemu-i386 $candidate (from Debian's qemu-user) to $EMULATOR"
}

install_packages
if [ "$(dpkg --print-architecture)" = amd64 ] && [ ! -x "$EMULATOR" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    work=$(mktemp -d)
    fetch_emulator "$work" ||
      echo "Could not fetch the emulator; where the kernel refuses 32-bit programs, the 32-bit Wine tests will be skipped." >&2
    rm -rf "$work"
  else
    echo "Where the kernel refuses 32-bit programs, the 32-bit Wine tests need $EMULATOR: run 'make deps' as root to fetch it." >&2
  fi
fi
