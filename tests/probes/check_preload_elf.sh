#!/bin/sh
# Checks the dynamic interface of no_pi_preload.so with readelf:
#   NEEDED   libc.so.6 and nothing else (no C++ or sanitizer runtime)
#   exports  pthread_mutex_init alone, without a symbol version
#   imports  dlsym and pthread_mutexattr_setprotocol, both @GLIBC_2.34
# Usage: check_preload_elf.sh READELF LIBRARY
set -eu
readelf=$1
library=$2
failed=0
complain() {
  echo "check_preload_elf: $*" >&2
  failed=1
}

needed=$("$readelf" -d -W "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || complain "NEEDED entries are '$needed', want only libc.so.6"

# --dyn-syms columns: Num: Value Size Type Bind Vis Ndx Name [(version index)]
symbols=$("$readelf" --dyn-syms -W "$library")
exported=$(printf '%s\n' "$symbols" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { print $8 }' | tr '\n' ' ')
[ "$exported" = "pthread_mutex_init " ] ||
  complain "defined dynamic symbols are '$exported', want only pthread_mutex_init, unversioned"
imported=$(printf '%s\n' "$symbols" |
  awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" && $8 != "" { print $8 }' | sort | tr '\n' ' ')
[ "$imported" = "dlsym@GLIBC_2.34 pthread_mutexattr_setprotocol@GLIBC_2.34 " ] ||
  complain "imported symbols are '$imported', want dlsym@GLIBC_2.34 pthread_mutexattr_setprotocol@GLIBC_2.34"

if "$readelf" -V -W "$library" | grep -q 'Version definition'; then
  complain "the library defines symbol versions; its export must carry none"
fi

[ "$failed" -eq 0 ] || exit 1
echo "check_preload_elf: NEEDED libc.so.6; exports pthread_mutex_init; imports $imported"
