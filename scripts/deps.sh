# Installs the Debian packages the build, the program and the tests need.
# Sourced by run.sh and test.sh; runs apt-get update only when something is missing.

PALVEN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
  zlib1g-dev libbz2-dev libjpeg-dev libsqlite3-dev libxlsxwriter-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei fonts-wqy-microhei poppler-utils zip unzip
  clang libclang-rt-14-dev
)

palven_ensure_deps() {
  local missing=() p
  for p in "${PALVEN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "error: need root or sudo to install ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures a build folder with Ninja, through ccache when it is installed
# (told that the precompiled headers may be reused, or it caches nothing that
# includes one); the build type and its flags are the top CMakeLists.txt's
# (Release, -O2). Later arguments win.
palven_configure() {
  local dir="$1"; shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    local ccache="env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$ccache" -DCMAKE_CXX_COMPILER_LAUNCHER="$ccache")
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
}
