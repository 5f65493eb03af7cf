# shellcheck shell=bash
# Debian packages: installing them, and fetching the sources of the Windows runtime.

KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

apt_install() {
  # A broken third-party source must not stop us; a missing package fails below.
  as_root apt-get -o Acquire::Retries=3 update || true
  as_root dpkg --configure -a
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 \
    -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "$@"
}

# Installs those of the named packages that are missing.
need_packages() {
  command -v apt-get >/dev/null || fail "this script needs Debian 12 (apt-get was not found)"
  local package missing=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  # Ask for the password now, while the terminal is still ours.
  as_root true || fail "root rights are needed to install: ${missing[*]}"
  logged "Installing ${missing[*]}" "$CACHE/logs/packages.log" apt_install "${missing[@]}"
}

# The Debian mirror that this machine uses.
debian_mirror() {
  local mirror
  # shellcheck disable=SC2016  # $(REPO_URI) is apt's own placeholder
  local query=(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 'Component: main')
  mirror=$("${query[@]}" 'Origin: Debian' 'Codename: bookworm' | sed -n 1p)
  # Without downloaded package lists, only the source list itself can be asked.
  [[ -n $mirror ]] || mirror=$("${query[@]}" --no-release-info 'Release: bookworm' | sed -n 1p)
  [[ -n $mirror ]] || fail "apt's settings name no mirror of Debian 12 (bookworm)"
  echo "$mirror"
}

# download_sources FOLDER PACKAGE/RELEASE...
# Uses a private source list, so the machine's apt settings stay as they are.
download_sources() {
  local folder=$1 mirror release
  shift
  mirror=$(debian_mirror)
  mkdir -p "$folder/lists/partial"
  for release in bookworm trixie; do
    echo "deb-src [signed-by=$KEYRING] $mirror $release main"
  done >"$folder/sources.list"
  local apt=(apt-get -o Acquire::Retries=3 -o "Dir::Etc::SourceList=$folder/sources.list"
    -o Dir::Etc::SourceParts=/dev/null -o "Dir::State::Lists=$folder/lists"
    -o "Dir::Cache=$folder/cache")
  "${apt[@]}" update --error-on=any
  (cd "$folder" && "${apt[@]}" source --download-only "$@")
}
