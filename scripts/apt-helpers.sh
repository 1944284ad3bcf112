# apt helpers sourced by the setup scripts: installing what is missing, and a private apt
# configuration (own sources list, lists, cache and status) for fetching packages and source
# packages without touching the system's apt state. Its mirrors are read from the system's own
# apt sources at run time and only ever written into the private configuration's folder.

# install_missing PACKAGE...: installs those of the packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Prints "URI SUITE COMPONENTS..." for every suite of this Debian release (its codename, plus
# -updates and -security) that the system's apt sources name, one-line and deb822 forms alike.
system_debian_sources() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && sed -E 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; print }'
    done
    # deb822 paragraphs: one line per URI and suite.
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = comps = ""
        for (i = 1; i <= NF; i++) {
          split($i, kv, ":"); key = kv[1]; value = substr($i, length(key) + 2)
          if (key == "Types") types = value
          else if (key == "URIs") uris = value
          else if (key == "Suites") suites = value
          else if (key == "Components") comps = value
          else if (key == "Enabled" && value ~ /no/) types = ""
        }
        if (types !~ /(^| )deb( |$)/) next
        nu = split(uris, u, " "); ns = split(suites, s, " ")
        for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) print u[a], s[b], comps
      }' /dev/null /etc/apt/sources.list.d/*.sources 2>/dev/null || true
  } | awk -v c="$codename" '$2 == c || $2 == c "-updates" || $2 == c "-security" { $1 = $1; print }' | sort -u
}

# The first mirror of the release itself (not of its security updates).
system_debian_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  system_debian_sources | awk -v c="$codename" '$2 == c { print $1; exit }'
}

# apt_private_init DIR: makes an empty private configuration in DIR and sets apt_private_opts;
# the caller then writes DIR/etc/sources.list and runs apt-get "${apt_private_opts[@]}" update.
apt_private_init() {
  local dir=$1
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/etc/preferences.d"
  : > "$dir/status"
  : > "$dir/etc/sources.list"
  apt_private_opts=(-o "Dir::Etc::SourceList=$dir/etc/sources.list" -o "Dir::Etc::SourceParts=-"
    -o "Dir::Etc::PreferencesParts=$dir/etc/preferences.d"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o "Dir::State::Status=$dir/status"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
}
