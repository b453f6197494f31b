#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, and
# the Nunito font files the program embeds (npm package, checked by SHA-256).
# Idempotent: does nothing when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source libjack-jackd2-dev libasound2-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  fonts-dejavu-core locales
  xvfb xauth jackd2 xdotool x11-utils openbox sox imagemagick
  python3-mido midicsv nodejs strace
  qemu-user
)

missing=()
# npm only fetches the fonts; a Node.js that already brings its own npm will do.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable realtime scheduling; answer it up front.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Nunito is not packaged by Debian: take the five faces the program embeds from
# one pinned npm release, under the names the build expects. The folder is
# git-ignored; CMake reads it (TV8_NUNITO_DIR).
FONT_DIR="$(cd "$(dirname "$0")/.." && pwd)/.deps/nunito"
FONT_PKG="@expo-google-fonts/nunito@0.4.2"
FONTS=(
  "400Regular/Nunito_400Regular.ttf Nunito-Regular.ttf b0885056b60511b29aa9f69198055fe3bad13e76ec8a9b9e37cd61da7b4ee1e5"
  "400Regular_Italic/Nunito_400Regular_Italic.ttf Nunito-Italic.ttf 8df076e52665fc1b0c603bb50ef33308357b0d79e076aea17af85c4a6b80d8d9"
  "700Bold/Nunito_700Bold.ttf Nunito-Bold.ttf ad443e47990c5fc4b263693b3018b7807868263b8c42ccb1115e030158931960"
  "700Bold_Italic/Nunito_700Bold_Italic.ttf Nunito-BoldItalic.ttf d11741a144b015d237aacbf3079b459b768c70f9c241c5825255b30c1ff8a31e"
  "900Black/Nunito_900Black.ttf Nunito-Black.ttf 8de64ddb7d985763dd8dde658a9a2bb011f7509edcca475c02b281f4fe819e42"
)

fonts_ok() {
  [ -f "$FONT_DIR/LICENSE_FONT" ] || return 1
  for f in "${FONTS[@]}"; do
    set -- $f
    [ -f "$FONT_DIR/$2" ] || return 1
    echo "$3  $FONT_DIR/$2" | sha256sum --check --status || return 1
  done
}

if ! fonts_ok; then
  echo "Fetching $FONT_PKG"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "$FONT_PKG" >/dev/null && tar xzf ./*.tgz)
  mkdir -p "$FONT_DIR"
  for f in "${FONTS[@]}"; do
    set -- $f
    if ! echo "$3  $tmp/package/$1" | sha256sum --check --status; then
      echo "install-deps: $1 of $FONT_PKG does not match its SHA-256" >&2
      exit 1
    fi
    cp "$tmp/package/$1" "$FONT_DIR/$2"
  done
  cp "$tmp/package/LICENSE_FONT" "$FONT_DIR/LICENSE_FONT"
fi
