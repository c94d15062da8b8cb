#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing, and fetches the Lua 5.1 source.
set -euo pipefail

lua_cache=${LUA_SOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vintar-profiler/lua5.1}

packages=(
  g++ cmake ninja-build ccache pkg-config dpkg-dev lld
  libboost-thread1.74-dev libboost-system1.74-dev libboost-filesystem1.74-dev
  libboost-date-time1.74-dev libboost-program-options1.74-dev libboost-regex1.74-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libyajl-dev libwebsocketpp-dev libavahi-compat-libdnssd-dev libcivetweb-dev
  lua5.1  # the stock interpreter and compiler, an oracle for the kernel's tests only
  libicu-dev  # full Unicode case mapping of the toolkit's strings
  icu-devtools  # uconv, an oracle for the bindings' tests only
  python3  # html.entities, the oracle of the localisation's named characters (its test only)
  qt6-base-dev fonts-dejavu-core
  libqscintilla2-qt6-dev  # the editing component (GPL-3)
  xvfb xauth xclip  # a display server and a clipboard client for the tests that need X
  xdotool x11-xserver-utils  # keys into popup menus, and a second monitor (xrandr) for the tests under Xvfb
  libpng-dev  # the texture driver's PNG output
  libsquish-dev android-libetc1-dev  # oracles of the texture decoding tests and benchmarks
  libmojoshader-dev  # the assembler of the shader machine's test programs, the oracle of the shader translation's tests
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri  # gl-scene, the llvmpipe oracle of the device's scene tests
  binutils  # c++filt, the demangler the program runs
  python3 locales  # the URL requests' test servers and text oracles; the locale sources localedef compiles in tests
  socat  # a stranger's writes to the program's hand-over socket in its tests
  lua-dkjson  # the JSON module, embedded into the program's scripts at build time
  x11-apps libxml2-utils  # xwd, the screen pixels' oracle, and xmllint, the exported page's checker (tests only)
)
# Wanted by optional tests only (they skip without it); tried once per machine.
optional_packages=(chromium)
optional_tried=${lua_cache%/*}/optional-packages-tried
# Another install (an unattended upgrade, a second set-up) may hold the package manager for minutes: each call waits
# for its locks this many seconds at most, and the console is told once.
lock_wait=${SETUP_LOCK_WAIT:-600}
lock_told=no

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# The folder or file apt's configuration names (apt-config's suffix /d or /f), as apt-get itself finds it.
apt_path() {
  local path=''
  eval "$(apt-config shell path "$1")"
  printf '%s' "$path"
}

# The process holding a lock of the kind apt-get takes (fcntl) on the file, as "PID (NAME)"; nothing when none does.
lock_holder() {
  local device pid
  device=$(stat -L -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 0
  # shellcheck disable=SC2086
  set -- $device
  pid=$(awk -v file="$(printf '%02x:%02x:%s' "$1" "$2" "$3")" \
    '($2 == "POSIX" || $2 == "OFDLCK") && $6 == file { print $5; exit }' /proc/locks 2>/dev/null)
  [ -z "$pid" ] || printf '%s (%s)' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null)"
}

# Waits while another process holds a lock on any of the files, $lock_wait seconds at most.
wait_for_locks() {
  local file holder deadline=$((SECONDS + lock_wait))
  for file in "$@"; do
    while holder=$(lock_holder "$file") && [ -n "$holder" ]; do
      if [ "$lock_told" = no ]; then
        echo "setup: another install holds the package manager: process $holder has $file locked; waiting for" \
          "it, at most $lock_wait s" >&2
        lock_told=yes
      fi
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "setup: $file is still held by process $holder after $lock_wait s; run the set-up again once that" \
          "install has ended" >&2
        return 1
      fi
      sleep 1
    done
  done
}

# apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout, which also covers one taken after the wait here) but
# fails at once on the package lists' lock and on the downloaded packages' one: each call waits for its locks first.
apt_updated=no
apt_update_once() {
  [ "$apt_updated" = yes ] && return
  wait_for_locks "$(apt_path Dir::State::lists/d)lock" || return
  as_root apt-get update -qq || return
  apt_updated=yes
}

apt_install() {
  apt_update_once || return
  local dpkg
  dpkg=$(dirname "$(apt_path Dir::State::status/f)")
  wait_for_locks "$dpkg/lock-frontend" "$dpkg/lock" "$(apt_path Dir::Cache::archives/d)lock" || return
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" \
    install -y -qq --no-install-recommends "$@"
}

install_missing() {
  local missing
  missing=$(missing_packages "${packages[@]}")
  # shellcheck disable=SC2086
  [ -z "$missing" ] || apt_install $missing
}

install_optional() {
  [ -e "$optional_tried" ] && return
  local missing
  missing=$(missing_packages "${optional_packages[@]}")
  # shellcheck disable=SC2086
  [ -z "$missing" ] || apt_install $missing || echo "setup: optional packages not installed: $missing" >&2
  mkdir -p "${optional_tried%/*}"
  : >"$optional_tried"
}

# Source entries mirror the machine's own binary entries: same archives and suites, type deb-src.
source_list=/etc/apt/sources.list.d/profiler-deb-src.sources
one_line_list=/etc/apt/sources.list.d/profiler-deb-src.list

have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

add_deb_src() {
  have_deb_src && return
  local f tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then as_root install -m 0644 "$tmp" "$source_list"; fi
  : >"$tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then as_root install -m 0644 "$tmp" "$one_line_list"; fi
  rm -f "$tmp"
  apt_updated=no
}

fetch_lua_source() {
  [ -f "$lua_cache/src/lua.h" ] && return
  add_deb_src
  apt_update_once
  local work
  work=$(mktemp -d)
  chmod 0755 "$work"
  (cd "$work" && apt-get source -qq lua5.1 >/dev/null)
  mkdir -p "$(dirname "$lua_cache")"
  rm -rf "$lua_cache"
  mv "$work"/lua5.1-5.1.5 "$lua_cache"
  rm -rf "$work"
}

install_missing
install_optional
fetch_lua_source
echo "setup: ready (Lua source in $lua_cache)"
