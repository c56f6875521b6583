#!/usr/bin/env bash
# Fails, naming each file and line, when an OS header is included outside the platform layer.
# OS services belong in common/platform/ (tests and benchmarks aside); everything else calls it.
# Usage: check_platform_boundary.sh [source tree]   (default: this repository)
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)

# POSIX and Linux headers; the C and C++ standard headers and the named dependencies (zlib,
# libusb, FFTW, pugixml, giflib, curl) are not among them.
os_headers='unistd\.h|sys/[^>]*|pthread\.h|dlfcn\.h|termios\.h|fcntl\.h|poll\.h|locale\.h|pwd\.h|grp\.h'
os_headers+='|netinet/[^>]*|arpa/[^>]*|net/[^>]*|netdb\.h|ifaddrs\.h|linux/[^>]*|execinfo\.h|dirent\.h'
os_headers+='|spawn\.h|sched\.h|semaphore\.h|syslog\.h|utime\.h|glob\.h'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${os_headers})>"

found=$(cd "$root" && find . \
    \( -path ./.git -o -path './build*' -o -path ./dist -o -path ./tests -o -path ./bench \
       -o -path ./common/platform \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' -o -name '*.hpp' \
       -o -name '*.inl' \) -print0 |
  xargs -0 -r grep -nHE "$pattern" | sed 's|^\./||' | sort || true)

if [[ -n "$found" ]]; then
  echo "OS headers outside common/platform/ (move the call into a platform service):" >&2
  echo "$found" >&2
  exit 1
fi
echo "platform boundary: no OS header outside common/platform/, tests/ and bench/"
