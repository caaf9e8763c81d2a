#!/usr/bin/env bash
# Builds the tests of the threaded and low-level code (the provider calls with their fixed
# buffers among it) and of the main window with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them (the test servers must be running).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
# The main window's own tests see its start-up and teardown (its messages panels among them).
targets=(core_test_StatementWorker platform_test_DB platform_test_ADODB
         platform_test_ZMySql core_test_StatementSplitter platform_test_CodeControl
         workbench_test_MainWindow workbench_test_MessagesPanel)
# The random cancels run fewer rounds here: the sanitizers slow every round down.
export TAVLO_CANCEL_ROUNDS=${TAVLO_CANCEL_ROUNDS:-200}
# -O1 as the sanitizers advise: clear stack traces, and a shorter build.
cmake -S . -B build-asan -DTAVLO_SANITIZE=address,undefined -DTAVLO_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan -j"$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -R "^($(IFS='|'; echo "${targets[*]}"))\$"
