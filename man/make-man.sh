#!/bin/sh
# Makes a program's manual page from its own --help, so the two always say the same.
# Arguments: PROGRAM PAGE_NAME SUMMARY VERSION OUTPUT(.1.gz) [OTHER_PAGE...]. The usage lines
# become the synopsis; the rest the description: indented lines kept as they are, the others
# filled; the other pages are named under SEE ALSO.
set -eu
prog=$1 page=$2 summary=$3 version=$4 out=$5
shift 5
seealso=
for other in "$@"; do
  [ "$other" = "$page" ] || seealso="$seealso${seealso:+, }$other(1)"
done
help=$("$prog" --help </dev/null)
upper=$(printf '%s' "$page" | tr '[:lower:]' '[:upper:]')
printf '%s\n' "$help" | awk -v page="$page" -v upper="$upper" -v summary="$summary" \
  -v version="$version" -v seealso="$seealso" '
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.'\'']/) s = "\\&" s
  return s
}
function mode(m) {
  if (m == cur) return
  print (m == "nf" ? ".nf" : ".fi")
  cur = m
}
BEGIN {
  print ".\\\" Made from the output of --help; edit the program, not this page."
  printf ".TH \"%s\" 1 \"\" \"QUARLEX %s\" \"QUARLEX\"\n", upper, version
  print ".SH NAME"
  print esc(page) " \\- " esc(summary)
  state = "start"; cur = "fi"
}
state == "start" && /^Usage: / {
  print ".SH SYNOPSIS"; mode("nf")
  sub(/^Usage: /, ""); print esc($0)
  state = "usage"; next
}
state == "usage" && /^       / { sub(/^       /, ""); print esc($0); next }
state != "text" {
  mode("fi"); print ".SH DESCRIPTION"; state = "text"
}
/^$/ { mode("fi"); print ".PP"; next }
/^[ \t]/ { mode("nf"); print esc($0); next }
{ mode("fi"); print esc($0) }
END {
  mode("fi")
  if (seealso != "") { print ".SH SEE ALSO"; print ".nh"; print ".ad l"; print esc(seealso) }
}
' | gzip -9n >"$out.tmp"
mv "$out.tmp" "$out"
