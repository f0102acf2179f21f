# The sanitizer settings of every sanitized test run (make test, scripts/steady.sh); sourced.
#
# intercept_tls_get_addr=0: with it on, LeakSanitizer records each thread's dynamic TLS blocks
# and scans them at exit; after SDL has unloaded libraries it opened (the desktop bus's among
# them) its record of one block is stale (a range like 0xa9b-0x1800001b9d) and its tracer thread crashes reading
# it ("Tracer caught signal 11"), which failed 8 of 12 runs of one main-loop test under load.
# Without it the dynamic TLS is not a root: that can only add reports, never hide a leak.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
