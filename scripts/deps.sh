#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present. As root it installs
# what is missing (adding the i386 architecture that 32-bit Wine needs); otherwise it prints
# the exact command to run and fails.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev libgtest-dev zlib1g-dev libzopfli-dev libdeflate-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine wine64 wine32:i386 fonts-wine xvfb xauth x11-apps x11-utils imagemagick
  python3 python3-pefile zip unzip libarchive-tools 7zip hyperfine time locales mtools
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
needs_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=true

if [ ${#missing[@]} -eq 0 ] && ! $needs_i386; then
  exit 0
fi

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
