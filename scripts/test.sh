#!/usr/bin/env bash
# Builds the test configuration (Debug, AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors), says how long the build took, and runs every test under CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_WERROR=ON \
    >/dev/null
started=$SECONDS
cmake --build build/debug
echo "== test build: $((SECONDS - started)) s"
ctest --test-dir build/debug --output-on-failure --parallel "$(nproc)"
