#!/usr/bin/env bash
# The help and version of RANKIX, KARTO, NUMBRA and ORDNA: status 0, and help that fits an
# 80-column screen without touching its last column.
set -eu
build=$1
for t in rankix karto numbra ordna; do
  help=$("$build/libexec/quarlex/$t" --help)
  wide=$(printf '%s\n' "$help" | awk 'length > 79')
  [ -z "$wide" ] || { echo "$t --help is wider than 79 columns: $wide"; exit 1; }
  printf '%s\n' "$help" | grep -q '^Usage: ' || { echo "$t --help has no usage line"; exit 1; }
  "$build/libexec/quarlex/$t" --version | grep -q "^$t [0-9]" || { echo "$t --version"; exit 1; }
done
echo "help and version fit"
