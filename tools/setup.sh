#!/usr/bin/env bash
# One-time machine set-up shared by ./run and ./test: Debian packages, luabind built
# against LuaJIT, and the font file at the repository root. Every step is skipped when
# its result is already present, so a second run takes seconds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
luabind_prefix=/opt/luabind-luajit
luabind_stamp="$luabind_prefix/.built-0.9.1+git20150823"
private_apt=/var/cache/lumen-drift-apt

packages=(
  build-essential cmake pkg-config dpkg-dev
  libluajit-5.1-dev libboost-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri
  libfreetype-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev
  libopenal-dev libsndfile1-dev
  libgtest-dev xvfb xauth xdotool imagemagick sox binutils
  fonts-dejavu-core python3
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Debian's own luabind binary is built for Lua 5.2; LuaJIT speaks 5.1, so build the
# source package against LuaJIT. The deb-src entry lives in a private apt directory so
# the system's package lists are left as they are.
private_apt_opts() {
  echo -o "Dir::Etc::SourceList=$private_apt/sources.list" \
       -o "Dir::Etc::SourceParts=/nonexistent" \
       -o "Dir::State::Lists=$private_apt/lists" \
       -o "Dir::Cache::Archives=$private_apt/archives"
}

build_luabind() {
  [ -f "$luabind_stamp" ] && return 0
  echo "setup: building luabind against LuaJIT"
  as_root mkdir -p "$private_apt/lists/partial" "$private_apt/archives/partial" "$private_apt/src"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    # deb822 file: turn its first stanza (the main archive) into a one-line deb-src entry.
    awk '/^URIs:/{u=$2} /^Suites:/{s=$2} /^Components:/{c=substr($0, index($0,$2))} /^$/{if(u)exit} END{print "deb-src [trusted=yes] " u " " s " " c}' \
      "$sources" | as_root tee "$private_apt/sources.list" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | head -n1 | sed 's/^deb /deb-src [trusted=yes] /' \
      | as_root tee "$private_apt/sources.list" >/dev/null
  fi
  # shellcheck disable=SC2046
  as_root apt-get $(private_apt_opts) update -q
  local work
  work=$(mktemp -d)
  # shellcheck disable=SC2046
  (cd "$work" && apt-get $(private_apt_opts) source -q luabind)
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'luabind-*' | head -n1)
  cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$luabind_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="-DLUABIND_USE_CXX11 -std=c++11 -fno-omit-frame-pointer" \
    -DLUA51_FOUND=ON -DLUA_INCLUDE_DIRS=/usr/include/luajit-2.1 \
    -DLUA_INCLUDE_DIR=/usr/include/luajit-2.1 \
    -DLUA_LIBRARIES="$(pkg-config --variable=libdir luajit)/libluajit-5.1.so" \
    -DLUA_LIBRARY="$(pkg-config --variable=libdir luajit)/libluajit-5.1.so" >/dev/null
  cmake --build "$work/build" -j"$(nproc)" >/dev/null
  as_root cmake --install "$work/build" >/dev/null
  as_root touch "$luabind_stamp"
  rm -rf "$work"
}

provide_font() {
  [ -f "$root/Corvine.ttf" ] && return 0
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$root/Corvine.ttf"
}

install_packages
build_luabind
provide_font
