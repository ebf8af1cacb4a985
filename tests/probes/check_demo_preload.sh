#!/bin/sh
# Preloading no_pi_preload into builder_demo changes nothing: the output (with
# the two timings masked), the error output and the exit status are the same
# with and without it. The demo binds nothing through the dynamic linker, so
# it has no dynamic section at all; a sanitized build is dynamic (the
# sanitizer runtimes cannot be linked statically), and there that check is
# skipped and the sanitizer is told to accept a library ahead of its own.
# Usage: check_demo_preload.sh READELF DEMO PRELOAD static|sanitized
set -eu
readelf=$1
demo=$2
preload=$3
build=$4
[ -x "$demo" ] || { echo "check_demo_preload: no program at $demo" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the demo under `env "$@"` into $scratch/$name.{out,err}, timings masked.
run_demo() {
  name=$1
  shift
  status=0
  env "$@" "$demo" >"$scratch/$name.raw" 2>"$scratch/$name.err" || status=$?
  sed -e 's/^\(Append 100000 chars:\).*/\1 <time>/' \
      -e 's/^\(String concat 10000 chars:\).*/\1 <time>/' "$scratch/$name.raw" >"$scratch/$name.out"
  echo "exit status $status" >>"$scratch/$name.out"
}

run_demo plain LD_PRELOAD=
if [ "$build" = sanitized ]; then
  run_demo preloaded LD_PRELOAD="$preload" ASAN_OPTIONS=verify_asan_link_order=0
else
  run_demo preloaded LD_PRELOAD="$preload"
fi

failed=0
if ! diff -u "$scratch/plain.out" "$scratch/preloaded.out" >&2; then
  echo "check_demo_preload: the output or exit status changed under LD_PRELOAD" >&2
  failed=1
fi
if ! diff -u "$scratch/plain.err" "$scratch/preloaded.err" >&2; then
  echo "check_demo_preload: the error output changed under LD_PRELOAD" >&2
  failed=1
fi
if [ "$build" != sanitized ] && ! "$readelf" -d "$demo" | grep -q 'no dynamic section'; then
  echo "check_demo_preload: $demo has a dynamic section; it must be linked statically" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "check_demo_preload: same output with and without the preload ($(wc -l <"$scratch/plain.raw") lines)"
