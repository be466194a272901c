#!/usr/bin/env bash
# The C++ suites built with AddressSanitizer and UndefinedBehaviorSanitizer and run; called by
# scripts/test.sh --sanitize. Every instrumented process (test binaries and the launchers they
# start) writes its report into build-sanitize/sanitizer-reports/; the run fails on any report,
# also one of a child process whose test did not notice it. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FERNWICK_BUILD_DIR:-build-sanitize}
jobs=${FERNWICK_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNWICK_WERROR=ON \
  -DFERNWICK_SANITIZE=ON -DFERNWICK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

reports="$PWD/$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# intercept_tls_get_addr=0: g++ 12's runtime guesses the bounds of a thread's dynamic TLS block
# from a header that glibc stopped writing in 2.25; a block that malloc happens to place 16 bytes
# into a page gets the allocator's own chunk header read as its bounds, and the leak check at exit
# then faults scanning that range ("Tracer caught signal 11"; every window test hit it through
# the TLS of WebKit's JavaScriptCore). The blocks are heap chunks that each thread's TLS points
# to, so the leak check still sees what they hold.
export ASAN_OPTIONS="log_path=$reports/asan:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:verify_asan_link_order=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900 "$@" || status=$?

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
  echo "Sanitizer reports (${#found[@]} processes):"
  for report in "${found[@]}"; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
exit $status
