# Debian source packages through apt, for builds that cross-compile
# libraries Debian ships no build of (sourced; packaging/win32/deps.sh and
# packaging/web/deps.sh). The
# deb-src entries are derived from whatever apt source files the machine has
# (deb822 ".sources" and one-line ".list" files alike) and kept in a private
# apt state that leaves the system's alone; no mirror is named here.
#
#   debsrc_prepare <apt-dir> [extra suite...]  the private state, updated;
#                  an extra suite is served from the first entry's mirror
#   debsrc_newest <package> <upstream> [suite...]  the newest Debian version
#                  of a source package with that upstream version, in the
#                  Sources indexes of the given suites (default: the
#                  machine's own); empty when none has it
#   debsrc_fetch <package> <version> <dir>  the unpacked tree in <dir>/tree
#   debsrc_fetch_newest <package> <upstream> <dir>  the newest Debian version
#                  of the machine's suites whose files the mirror has (a
#                  suite's index may name files its mirror lacks), unpacked
#                  in <dir>/tree; prints the version
#   debsrc_fetch_orig <package> <version> <suite> <dir>  the upstream
#                  tarball alone (for a suite whose .dsc is missing on the
#                  mirror), its SHA-256 checked against the Sources index
#   debsrc_upstream <version>  the upstream part of a Debian version
#   debsrc_built <stamp file> <upstream>  whether a library was built before
#                  from a Debian version of that upstream version (the stamp
#                  holds the Debian version used)

DEBSRC_SYSTEM_FILES=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
DEBSRC_APT=
DEBSRC_OWN_SUITES=()
debsrc_apt_opts=()

debsrc_upstream() {
  local version=${1#*:}
  echo "${version%-*}"
}

debsrc_built() { [[ -f "$1" && "$(debsrc_upstream "$(cat "$1")")" == "$2" ]]; }

# One-line entries ("deb [signed-by=/k.gpg arch=amd64] URI suite comp...")
# as deb822 paragraphs of type deb-src.
debsrc_from_list() {
  awk '
    $1 != "deb" { next }
    {
      options = ""; i = 2
      if ($2 ~ /^\[/) {
        while (i <= NF) { options = options " " $i; if ($i ~ /\]$/) { i++; break } i++ }
      }
      uri = $i; suite = $(i + 1); comps = ""
      for (j = i + 2; j <= NF; j++) comps = comps " " $j
      gsub(/[\[\]]/, "", options)
      print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components:" comps
      n = split(options, parts, " ")
      for (k = 1; k <= n; k++) if (parts[k] ~ /^signed-by=/) { sub(/^signed-by=/, "", parts[k]); print "Signed-By: " parts[k] }
      print ""
    }' "$1"
}

# deb822 paragraphs with a "deb" type as deb-src paragraphs; the rest (URIs,
# Suites, Signed-By, Enabled...) stays as written.
debsrc_from_sources() {
  awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      keep = 0; out = ""
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^Types:/) {
          n = split(line, types, /[ \t]+/)
          for (k = 2; k <= n; k++) if (types[k] == "deb") keep = 1
          line = "Types: deb-src"
        }
        out = out line "\n"
      }
      if (keep) printf "%s\n", out
    }' "$1"
}

# The first field KEY of the derived entries (the mirror of the first entry).
debsrc_first_field() { awk -v key="$1:" '$1 == key { $1 = ""; sub(/^ /, ""); print; exit }' "$DEBSRC_APT"/etc/*.sources; }

debsrc_prepare() {
  DEBSRC_APT=$1
  shift
  rm -rf "$DEBSRC_APT/etc"
  mkdir -p "$DEBSRC_APT/etc" "$DEBSRC_APT/lists/partial" "$DEBSRC_APT/cache/archives/partial"
  local file n=0
  for file in "${DEBSRC_SYSTEM_FILES[@]}"; do
    [[ -r "$file" ]] || continue
    n=$((n + 1))
    case $file in
      *.list) debsrc_from_list "$file" ;;
      *.sources) debsrc_from_sources "$file" ;;
    esac > "$DEBSRC_APT/etc/system-$n.sources"
  done
  if ! grep -qs '^Types: deb-src' "$DEBSRC_APT"/etc/*.sources; then
    echo "debsrc: no deb entry in ${DEBSRC_SYSTEM_FILES[*]}" >&2
    return 1
  fi
  read -r -a DEBSRC_OWN_SUITES <<<"$(awk '$1 == "Suites:" { $1 = ""; print }' "$DEBSRC_APT"/etc/*.sources | tr '\n' ' ')"
  local uri keyring suite
  uri=$(debsrc_first_field URIs)
  uri=${uri%% *}
  keyring=$(debsrc_first_field Signed-By)
  for suite in "$@"; do
    {
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $suite"
      echo "Components: main"
      [[ -n "$keyring" ]] && echo "Signed-By: $keyring"
    } > "$DEBSRC_APT/etc/extra-$suite.sources"
  done
  debsrc_apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$DEBSRC_APT/etc"
                   -o "Dir::State::Lists=$DEBSRC_APT/lists" -o "Dir::Cache=$DEBSRC_APT/cache"
                   -o APT::Sandbox::User=root)
  apt-get "${debsrc_apt_opts[@]}" -qq update
}

# The Sources index of SUITE, as text (apt may keep it compressed).
debsrc_index() {
  local file
  for file in "$DEBSRC_APT"/lists/*_dists_"${1//\//_}"_*_source_Sources*; do
    [[ -f "$file" ]] && /usr/lib/apt/apt-helper cat-file "$file"
  done
}

# Every Debian version of PKG with upstream version UPSTREAM in the given
# suites' indexes (default: the machine's own), newest first.
debsrc_versions() {
  local pkg=$1 upstream=$2 suite version i
  local sorted=()
  shift 2
  (($# > 0)) || set -- "${DEBSRC_OWN_SUITES[@]}"
  while read -r version; do
    [[ "$(debsrc_upstream "$version")" == "$upstream" ]] || continue
    for ((i = 0; i < ${#sorted[@]}; i++)); do
      dpkg --compare-versions "$version" gt "${sorted[i]}" && break
    done
    sorted=("${sorted[@]:0:i}" "$version" "${sorted[@]:i}")
  done < <(for suite in "$@"; do
             debsrc_index "$suite" | awk -v pkg="$pkg" '/^Package:/ { p = $2 } /^Version:/ && p == pkg { print $2 }'
           done | sort -u)
  ((${#sorted[@]} == 0)) || printf '%s\n' "${sorted[@]}"
}

# The first of the list, without a pipe that could end the list's writer
# early (a SIGPIPE fails the caller under pipefail).
debsrc_newest() {
  local versions
  versions=$(debsrc_versions "$@")
  echo "${versions%%$'\n'*}"
}

# apt checks every file it fetches against the signed Sources index.
debsrc_fetch() {
  local pkg=$1 version=$2 dir=$3
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get "${debsrc_apt_opts[@]}" -qq source --download-only "$pkg=$version" &&
    dpkg-source -x --no-check ./*.dsc tree >/dev/null)
}

debsrc_fetch_newest() {
  local pkg=$1 upstream=$2 dir=$3 version
  for version in $(debsrc_versions "$pkg" "$upstream"); do
    if debsrc_fetch "$pkg" "$version" "$dir" >/dev/null 2>&1; then
      echo "$version"
      return 0
    fi
  done
  echo "debsrc: no $pkg $upstream that the mirror has, in the suites ${DEBSRC_OWN_SUITES[*]}" >&2
  return 1
}

# apt fetches the tarball (the .dsc and the Debian diff are missing, so its
# status is ignored), and its SHA-256 is checked here.
debsrc_fetch_orig() {
  local pkg=$1 version=$2 suite=$3 dir=$4 orig want got
  orig=${pkg}_$(debsrc_upstream "$version").orig.tar.gz
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get "${debsrc_apt_opts[@]}" -qq source --download-only "$pkg/$suite" >/dev/null 2>&1) || true
  want=$(debsrc_index "$suite" | awk -v pkg="$pkg" -v ver="$version" -v file="$orig" '
    /^Package:/ { p = $2 } /^Version:/ { v = $2 }
    /^Checksums-Sha256:/ { s = 1; next } /^[^ ]/ { s = 0 }
    s && p == pkg && v == ver && $3 == file { print $1 }')
  [[ -f "$dir/$orig" ]] || { echo "debsrc: $orig was not fetched" >&2; return 1; }
  got=$(sha256sum "$dir/$orig" | cut -d' ' -f1)
  if [[ -z "$want" || "$want" != "$got" ]]; then
    echo "debsrc: $orig does not match the $suite Sources index" >&2
    return 1
  fi
  mkdir -p "$dir/tree" && tar xzf "$dir/$orig" -C "$dir/tree" --strip-components=1
}
