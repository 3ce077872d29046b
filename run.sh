#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
palven_ensure_deps
palven_configure build
cmake --build build
if [ -x build/bin/palven ]; then
  exec build/bin/palven "$@"
else
  echo "The program is not built yet; the libraries and tests are."
fi
