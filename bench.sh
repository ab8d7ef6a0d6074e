#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs them.
#
#   ./bench.sh [ARGUMENT...]        the engine benchmarks beside SQLite (solvane_bench); the
#                                   arguments go to it (e.g. --benchmark_filter=Crc32)
#   ./bench.sh --report [--quick] [--office FOLDER] [--out FILE]
#                                   every benchmark family, written whole as a report into
#                                   FILE (docs/benchmarks.md unless given): the engine beside
#                                   SQLite, the office benchmark at a tenth and at full size,
#                                   two programs sharing a file. --quick runs a reduced set
#                                   (10,000 rows, small office files) to try the report out;
#                                   --office makes the office files in FOLDER (empty or new)
#                                   and keeps them, instead of a temporary folder.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

report=false
if [ "${1:-}" = "--report" ]; then
  report=true
  shift
fi

tools/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build=build/bench
configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF \
    -DKESTRUM_BENCH=ON >/dev/null
}

if ! $report; then
  configure
  cmake --build "$build" -j "$(nproc)" --target solvane_bench
  exec "$build/bench/solvane_bench" "$@"
fi

quick=false
office_folder=""
out="$root/docs/benchmarks.md"
command_line="./bench.sh --report"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=true; command_line+=" --quick" ;;
    --office)
      [ $# -ge 2 ] || { echo "bench.sh: --office needs a folder" >&2; exit 2; }
      office_folder=$2; command_line+=" --office $2"; shift ;;
    --out)
      [ $# -ge 2 ] || { echo "bench.sh: --out needs a file" >&2; exit 2; }
      out=$2; command_line+=" --out $2"; shift ;;
    *) echo "bench.sh: unknown report option $1" >&2; exit 2 ;;
  esac
  shift
done
case "$out" in /*) ;; *) out="$root/$out" ;; esac
if [ -n "$office_folder" ]; then
  if [ -e "$office_folder" ] && [ -n "$(ls -A "$office_folder")" ]; then
    echo "bench.sh: the office folder $office_folder is not empty" >&2
    exit 2
  fi
  mkdir -p "$office_folder"
  office_folder=$(cd "$office_folder" && pwd)
fi

started=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# The code measured is the code of this moment.
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
if [ -n "$(git status --porcelain --untracked-files=no -- . ':!docs/benchmarks.md' 2>/dev/null)" ]; then
  commit+=" (with changes not committed)"
fi
configure
cmake --build "$build" -j "$(nproc)" --target solvane_bench office_bench

# Everything the run makes lives in one temporary folder (the engine benchmarks' own files
# too, through TMPDIR), gone when the script ends, however it ends.
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
office=${office_folder:-$work/office}
mkdir -p "$office"

# ---- the engine beside SQLite

if $quick; then
  repetitions=1
  # The workload at its smallest size only; every other family as it is.
  filter='^BM_([^W]|Workload[A-Za-z]*/rows:10000/)'
  shares=(0.01 0.1)
  sizes=("share 0.01" "share 0.1")
  share_seconds=3
  runs=3
else
  repetitions=3
  filter='.'
  shares=(0.1 1)
  sizes=("a tenth" "full size")
  share_seconds=10
  runs=5
fi
echo "== engine benchmarks (repetitions: $repetitions)" >&2
TMPDIR="$work/tmp" "$build/bench/solvane_bench" --benchmark_filter="$filter" \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/engine.json" --benchmark_out_format=json >&2
# A filter the benchmark program cannot read runs nothing and still ends well.
if ! jq -e '.benchmarks | length > 0' "$work/engine.json" >/dev/null; then
  echo "bench.sh: the engine benchmarks gave no results" >&2
  exit 1
fi

# ---- the office benchmark

office_bench=$root/$build/bench/office_bench
names=(tenth full)
for i in 0 1; do
  name=${names[$i]}
  echo "== office benchmark: making the $name file (share ${shares[$i]})" >&2
  make_started=$(date +%s)
  TMPDIR="$work/tmp" "$office_bench" make "$office/$name" "${shares[$i]}" >"$work/make-$name.txt"
  echo $(($(date +%s) - make_started)) >"$work/make-$name.seconds"
  echo "== office benchmark: every routine on the $name file" >&2
  TMPDIR="$work/tmp" "$office_bench" run "$office/$name" "$runs" | tee "$work/run-$name.txt" >&2
done
echo "== office benchmark: two programs sharing the full file for $share_seconds s" >&2
# A failed save is a figure of the report, not the end of the run.
TMPDIR="$work/tmp" "$office_bench" share "$office/full" "$share_seconds" |
  tee "$work/share.txt" >&2 || true

# ---- the report

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
elapsed=$(($(date +%s) - started))
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory_gib=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
file_system=$(df -PT "$work" | awk 'NR == 2 { print $2 }')

# The office benchmark's lines: "<routine> <cold ms> <warm ms> ..." after a header of three
# lines; the routine's name fills the first 34 columns.
office_rows() {
  awk 'NR > 3 { name = substr($0, 1, 34); sub(/ +$/, "", name)
                split(substr($0, 35), f, " "); printf "%s\t%s\t%s\n", name, f[1], f[2] }' "$1"
}
file_mb() { sed -n 's/^database .*: \([0-9.]*\) MB,.*/\1/p' "$1"; }

{
  echo "# Benchmark figures"
  echo
  echo "Written whole by \`$command_line\`; every figure below comes from that one run."
  echo
  echo "- commit: $commit"
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- machine: $(nproc) cores ($cpu), $memory_gib GiB of memory, $(uname -sr)"
  echo "- load average (1, 5, 15 min) before the run: $load_before; after it: $load_after"
  echo "- benchmark files in a temporary folder on $file_system"
  echo "- the run took $((elapsed / 60)) min $((elapsed % 60)) s"
  if $quick; then
    echo "- quick mode: the workload at 10,000 rows only, single runs, small office files"
  fi
  echo
  if [ "$repetitions" -gt 1 ]; then
    echo "Ratios are our time over SQLite's (below 1: faster). Each figure is the median of" \
         "$repetitions runs; each table names both sides' settings under it."
  else
    echo "Ratios are our time over SQLite's (below 1: faster), each figure from one run; each" \
         "table names both sides' settings under it."
  fi
  echo
  jq -r -f bench/report.jq "$work/engine.json"
  echo
  echo "## The organizer at office scale (\`office_bench\`)"
  echo
  echo "The routines the windows call, for one user of 20, on databases made through the"
  echo "organizer's own routines (\`office_bench make FOLDER SHARE\`; share 1 is ten years of"
  echo "5,000 appointments, 2,000 contacts, 1,000 tasks, 500 anniversaries, 3,000 expenses and"
  echo "300 planner events a user). Cold: the file dropped from the system's cache and the"
  echo "program logged in anew; warm: the median of $runs runs right after. Milliseconds."
  echo
  echo "| routine | ${sizes[0]}, cold | ${sizes[0]}, warm | ${sizes[1]}, cold | ${sizes[1]}, warm |"
  echo "|---|---:|---:|---:|---:|"
  awk -F '\t' 'NR == FNR { order[++n] = $1; cold[$1] = $2; warm[$1] = $3; next }
      { if (!($1 in cold)) order[++n] = $1; full_cold[$1] = $2; full_warm[$1] = $3 }
      function fig(v,   t, s) {
        if (v == "") return "-"
        if (v < 100) return v
        s = sprintf("%.0f", v); t = ""
        while (length(s) > 3) { t = "," substr(s, length(s) - 2) t; s = substr(s, 1, length(s) - 3) }
        return s t
      }
      END { for (i = 1; i <= n; ++i) { k = order[i]
              printf "| %s | %s | %s | %s | %s |\n", k, fig(cold[k]), fig(warm[k]),
                     fig(full_cold[k]), fig(full_warm[k]) } }' \
    <(office_rows "$work/run-tenth.txt") <(office_rows "$work/run-full.txt")
  echo
  echo "Files: ${sizes[0]} (share ${shares[0]}) $(file_mb "$work/run-tenth.txt") MB, made in" \
       "$(cat "$work/make-tenth.seconds") s; ${sizes[1]} (share ${shares[1]})" \
       "$(file_mb "$work/run-full.txt") MB, made in $(cat "$work/make-full.seconds") s."
  echo
  echo "## Two programs sharing the office file (\`office_bench share\`)"
  echo
  echo "One program reloads its calendar with the alarm queue in a loop while another saves an"
  echo "appointment every 100 ms, for $share_seconds s on the ${sizes[1]} file (share ${shares[1]})."
  echo
  echo "| reloads | saves | failed saves | save ms, median | 90% | longest |"
  echo "|---:|---:|---:|---:|---:|---:|"
  awk '/^reader:/ { reloads = $2 }
       /^writer:/ { gsub(/[,;]/, ""); saves = $2; failed = $4; median = $9; p90 = $11
                    longest = $13 }
       END { printf "| %s | %s | %s | %s | %s | %s |\n", reloads, saves, failed, median, p90,
             longest }' "$work/share.txt"
} >"$work/report.md"

mkdir -p "$(dirname "$out")"
mv "$work/report.md" "$out"
echo "Report written to $out" >&2
