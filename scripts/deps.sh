#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  zlib1g-dev libusb-1.0-0-dev libfftw3-dev libcurl4-openssl-dev libpugixml-dev libgif-dev
  libpng-dev libjpeg-dev libtiff-dev libcairo2-dev libpango1.0-dev libwxgtk3.2-dev libgtk-3-dev fonts-wqy-microhei
  libdw-dev libbluetooth-dev libpixman-1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth socat openssl curl python3 python3-numpy python3-scipy python3-pil locales
  # screenshots of the test tool under Xvfb (import)
  imagemagick
  # the test tool driven on screen as a user drives it: keys and mouse through XTest, a window
  # manager for minimise and workspaces, window state read back from the X server
  libxtst-dev xdotool openbox wmctrl x11-utils
  # libFuzzer runs of the fuzz harnesses (tests/*/fuzz/run_libfuzzer.sh)
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locale-independence tests switch to a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
