#!/usr/bin/env bash
# Checks that the given static archives define no name outside namespace tarvelix (and the
# namespaces inside it), so that they cannot collide with a user's own names at link time.
# Allowed besides: the standard library's template instances the archives carry (namespace
# std, weak), the compiler's own personality reference, and under AddressSanitizer its
# one-definition indicators of the archives' own names (__odr_asan.NAME). Names each offender.
# Usage: archive_names.sh ARCHIVE...
set -euo pipefail
if [[ $# -eq 0 ]]; then
  echo "Usage: archive_names.sh ARCHIVE..." >&2
  exit 2
fi
command -v nm >/dev/null || { echo "archive_names.sh: nm is missing (binutils has it)"; exit 1; }
# Mangled names: an optional special prefix (vtable, typeinfo, guard, thread-local, local
# entity), then a nested name in tarvelix (N8tarvelix) or in std (St, or one of std's
# abbreviations Sa, Sb, Ss, Si, So, Sd).
allowed='^(__odr_asan\.)?_Z(T[VISHW]|GV|TT)?Z?(N[KVrLO]*)?(8tarvelix|S[tabsiod])|^DW\.ref\.__gxx_personality_v0$'
offenders=0
for archive in "$@"; do
  [[ -f $archive ]] || { echo "archive_names.sh: no archive $archive"; exit 1; }
  while read -r name; do
    echo "${archive##*/}: $name ($(c++filt "$name"))"
    offenders=$((offenders + 1))
  done < <(nm --defined-only --format=posix "$archive" 2>/dev/null |
    awk 'NF >= 2 && $2 ~ /^[A-TV-Z]$|^[uvw]$/ {print $1}' | grep -Ev "$allowed" | sort -u)
done
if [[ $offenders -gt 0 ]]; then
  echo "FAILED: the archives above define $offenders names outside namespace tarvelix"
  exit 1
fi
echo "every name the $# archives define lies in namespace tarvelix"
