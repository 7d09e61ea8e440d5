#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the sources of src/ and tools/, every
# finding an error. Configures build/tidy (clang, no tests) for its compile commands, checks
# the files on as many cores as there are, and prints each finding once as
# "file:line:col: error: message [check]" (one inside a system header names the source it
# came from), then how many files failed. VORN_TIDY_LOGS=DIR keeps each file's whole log
# (with the notes that lead to a finding) in DIR.
# Usage: scripts/tidy.sh [FILE-PATTERN]   (an extended regular expression on the path)
set -euo pipefail
cd "$(dirname "$0")/.."

pattern=${1:-.}
build=build/tidy
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBUILD_TESTING=OFF >/dev/null

mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" <<'PYTHON'
import json, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith(root + "src/") or path.startswith(root + "tools/"):
        print(path[len(root):])
PYTHON
)
mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -E -- "$pattern" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "no source matches $pattern" >&2; exit 1; }

logs=${VORN_TIDY_LOGS:-$(mktemp -d)}
[ -n "${VORN_TIDY_LOGS:-}" ] || trap 'rm -rf "$logs"' EXIT
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs/failed"
export build logs
# One log per file, so that the parallel runs' findings do not interleave.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c \
    'clang-tidy -p "$build" --quiet "$1" >"$logs/$(echo "$1" | tr / +).log" 2>&1 ||
        echo "$1" >>"$logs/failed"' _ {}

# A header's finding shows once however many sources include it.
python3 - "$logs" "$PWD" <<'PYTHON'
import pathlib, re, sys
logs, root = pathlib.Path(sys.argv[1]), sys.argv[2] + "/"
finding = re.compile(r"^(\S+):\d+:\d+: (error|warning): ")
seen = set()
for log in sorted(logs.glob("*.log")):
    source = log.name[: -len(".log")].replace("+", "/")
    for line in log.read_text(errors="replace").splitlines():
        match = finding.match(line)
        if not match:
            continue
        line = line.removeprefix(root)
        if match.group(1).startswith("/"):
            line += f" (checking {source})"
        seen.add(line)
print("\n".join(sorted(seen)))
PYTHON
failed=0
if [ -f "$logs/failed" ]; then
    failed=$(wc -l <"$logs/failed")
    # A file that failed without a finding (a compile error, say) shows its whole log.
    while read -r file; do
        log="$logs/$(echo "$file" | tr / +).log"
        grep -qE '^[^ ]+:[0-9]+:[0-9]+: (error|warning):' "$log" || cat "$log"
    done <"$logs/failed"
fi
echo "clang-tidy: ${#files[@]} files checked, $failed with findings"
[ "$failed" -eq 0 ]
