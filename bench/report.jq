# The engine benchmarks' results (solvane_bench's JSON output) as Markdown, one table per
# family; bench.sh --report puts them into the benchmark report. Where a benchmark repeats,
# its median stands for it. A benchmark that no family names goes to the last table, so that
# every result of the run shows.

def commas: if length <= 3 then . else (.[:-3] | commas) + "," + .[-3:] end;
def pad($n): if length < $n then "0" + . | pad($n) else . end;
# A number not below 0 with $d decimals.
def fixed($d):
  (pow(10; $d) | round) as $scale | (. * $scale | round) as $n
  | if $d == 0 then $n | tostring
    else (($n - $n % $scale) / $scale | tostring | commas) + "." + ($n % $scale | tostring | pad($d))
    end;
# A figure with as many decimals as its size calls for.
def fig:
  if . == null then "-"
  elif . >= 100 then fixed(0) | commas
  elif . >= 10 then fixed(1)
  elif . >= 0.1 then fixed(2)
  else fixed(3) end;
def ratio: if . == null then "-" else fixed(2) end;
def ms: .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[.time_unit]);
def failed: .error_occurred == true;
def why: "failed: " + (.error_message // "no reason given");

# One result per run: the median of the repetitions, or the run itself.
def results:
  [.benchmarks[] | select(.run_type == "iteration" or .aggregate_name == "median")]
  | group_by(.run_name)
  | map((map(select(.run_type == "aggregate")) + .)[0]);

def named($re): map(select(.run_name | test($re)));
def row($cells): "| " + ($cells | join(" | ")) + " |";
def head($cells): row($cells), row($cells | map("---"));
# The settings the results' labels name; where a table mixes settings, each line names the
# benchmarks it holds for.
def settings:
  map(select(.label)) | group_by(.label) as $groups
  | $groups[]
  | (if ($groups | length) > 1 then "- " else "" end) + "Settings: " + .[0].label
    + (if ($groups | length) > 1
       then " (" + (map("`" + (.run_name | sub("/.*"; "")) + "`") | unique | join(", ")) + ")"
       else "" end)
    + ".";
# A blank line and the settings, where the results name any.
def settings_after: [settings] | if length > 0 then "", .[] else empty end;

# ---- the everyday workload at three sizes

def workload_steps: [
  ["Append", "appends, every row posted, transactions of 1,000 rows"],
  ["Lookups", "as many primary-key look-ups as rows, scattered"],
  ["Walk", "every row in primary-key order"],
  ["Ranges", "100 single days (about 1,000 rows each) through the date index"],
  ["SqlRanges", "the same days through SQL"],
  ["SqlOrdered", "10 ranges of 10 days through SQL, ORDER BY date, time"],
  ["Updates", "10,000 single-row updates, each its own commit"],
  ["Deletes", "every other row by primary key, transactions of 1,000 rows"]];

def workload_table($all; $suffix):
  ($all | named("^BM_Workload")) as $w
  | ($w | map(.run_name | capture("rows:(?<n>[0-9]+)").n | tonumber) | unique) as $sizes
  | [workload_steps[] | . as $s
     | select(($w | named("^BM_Workload" + $s[0] + $suffix + "/")) | length > 0)] as $steps
  | if ($steps | length) == 0 then empty else
      head(["step"] + ($sizes | map(tostring | commas | . + " rows"))),
      ($steps[] as $step
       | row([$step[1]] + ($sizes | map(. as $n
           | ($w | named("^BM_Workload" + $step[0] + $suffix + "/rows:" + ($n | tostring) + "/"))
           | if length == 0 then "-"
             else .[0] | if failed then why
                         else (.vs_sqlite | ratio) + " (" + (.ours_ms | fig) + " / "
                              + (.sqlite_ms | fig) + " ms)" end end)))),
      ($w | map(select(.run_name | test("^BM_Workload(" + ($steps | map(.[0]) | join("|"))
                                        + ")" + $suffix + "/"))) | settings_after)
    end;

def rows_of: .run_name | capture("rows:(?<n>[0-9]+)").n;
def workload($all):
  ($all | named("^BM_Workload")) as $w
  | if ($w | length) == 0 then empty else
      "## The engine beside SQLite: everyday work on a table of events",
      "",
      "A row is an appointment (id, date, time, a 40-character subject, a category, a 200-byte",
      "memo) with its primary key and an index on the date, about 1,000 rows a day; each step on",
      "a connection opened for it, both sides checking every field they read (`BM_Workload*`).",
      "Each cell: our time over SQLite's, then our and SQLite's milliseconds.",
      "",
      workload_table($all; ""),
      [workload_table($all; "MemoryJournal")] as $memory
      | if ($memory | length) == 0 then empty else
          "",
          "The writing steps beside SQLite keeping its journal in memory",
          "(`BM_Workload*MemoryJournal`; that journal does not survive SQLite's program dying in",
          "a commit):",
          "",
          $memory[]
        end,
      ($w | named("^BM_WorkloadWalkPeakMemory/") | sort_by(rows_of | tonumber)) as $peak
      | if ($peak | length) == 0 then empty else
          "",
          "Peak resident memory walking the whole table, each side in a process of its own",
          "(`BM_WorkloadWalkPeakMemory`):",
          "",
          head(["rows", "ours MB", "SQLite MB", "ratio"]),
          ($peak[] | (rows_of | commas) as $n
           | if failed then row([$n, why, "", ""])
             else row([$n, (.ours_peak_mb | fig), (.sqlite_peak_mb | fig), (.vs_sqlite | ratio)])
             end)
        end
    end;

# ---- single benchmarks beside SQLite: name, what it does

def compared($all; $title; $intro; $list):
  [$list[] as $item | $all | named("^" + $item[0] + "(/|$)") | .[] | {item: $item, result: .}]
  as $found
  | if ($found | length) == 0 then empty else
      "## " + $title, "",
      $intro, "",
      head(["benchmark", "what", "ours ms", "SQLite ms", "ratio"]),
      ($found[] | .item as $item | .result
       | ("`" + (.run_name | sub("/iterations:[0-9]+"; "")) + "`") as $name
       | if failed then row([$name, $item[1], why, "", ""])
         else (if .ours_ms then .ours_ms else ms end) as $ours
         | row([$name, $item[1], ($ours | fig),
                (if .sqlite_ms then .sqlite_ms else $ours / .vs_sqlite end | fig),
                (.vs_sqlite | ratio)]) end),
      ($found | map(.result) | settings_after)
    end;

def query_items:
  [["BM_MonthQuery", "the organizer's month query over 100,000 events, in memory"],
   ["BM_MonthQueryOnDisk", "the same on database files"],
   ["BM_EventJoin/10", "master and detail rows joined with a date range, 1:10"],
   ["BM_EventJoin/100", "the same, 1:100"],
   ["BM_GroupBy/10", "GROUP BY over 100,000 rows, 10 groups"],
   ["BM_GroupBy/50000", "the same, 43,307 groups"],
   ["BM_ReloadAlarmQueue", "the alarm queue's rebuild over 260,000 alarmed dates"],
   ["BM_BTreeInsert100k", "100,000 keys inserted into an index"],
   ["BM_BTreeLookup100k", "each of them looked up"]];
def queries($all): compared($all; "The engine beside SQLite: queries, joins and indexes";
  "Whole statements through the query component (prepared, planned, every row read), the alarm queue's rebuild and the B-tree alone.";
  query_items);

def fresh_items:
  [["BM_CorrelatedExistsOnDisk", "EXISTS sub-query for each of 2,000 outer rows over 4,000 rows"],
   ["BM_CorrelatedCountOnDisk", "scalar COUNT(*) sub-query, the same rows"],
   ["BM_TableOpenRangeClose", "20 routines, each opening, reading a day of 1,000 rows and closing"],
   ["BM_TableAppend100k", "100,000 rows appended in one transaction"],
   ["BM_TableFindKey10k", "10,000 look-ups through the text index"],
   ["BM_TableWalk100k", "a walk through every row"],
   ["BM_TableDateRange1k", "a range of 1,000 rows through the date index"]];
def fresh($all): compared($all; "The engine beside SQLite: correlated sub-queries and fresh opens";
  "Correlated sub-queries that read the outer row, and table work on connections opened for it (100,000 rows with a date and a text index).";
  fresh_items);

# ---- commits

def commit_kind: {"0": "1,000 transactions of 10 rows", "1": "1,000 rows posted one by one",
                  "2": "1,000 single-row updates"};
def commits($all):
  ($all | named("^BM_Commits/")
   | map(. + {a: (.run_name | capture("flushed:(?<f>[01])/kind:(?<k>[0-9])"))})) as $c
  | if ($c | length) == 0 then empty else
      "## The engine beside SQLite: commits", "",
      "Small transactions on a new database file, each its own commit (`BM_Commits`).", "",
      head(["commits", "flushed", "ours commits/s", "SQLite commits/s", "ratio"]),
      ($c | sort_by([(.a.f | tonumber | -.), .a.k]) | .[] | .a as $a
       | if failed then row([commit_kind[$a.k], $a.f, why, "", ""])
         else row([commit_kind[$a.k], (if $a.f == "1" then "yes" else "no" end),
                   (.commits_per_s_ours | fig), (.commits_per_s_sqlite | fig),
                   (.vs_sqlite | ratio)]) end),
      # The labels start with the kind of commit; the settings follow.
      ([$c[] | select(.label) | {f: .a.f, l: (.label | sub("^[^;]*; "; ""))}] | unique_by(.f)
       | sort_by(.f) | reverse
       | map("- Settings, " + (if .f == "1" then "flushed" else "not flushed" end) + ": " + .l + ".")
       | if length > 0 then "", .[] else empty end)
    end;

# ---- several programs on one file

def shared($all):
  ($all | named("^BM_SharedWriters/")) as $s
  | if ($s | length) == 0 then empty else
      "## Several programs writing one file", "",
      "Four processes each add 10,000 rows to one table with a text index (`BM_SharedWriters`).",
      "Rows per second of the whole; ratios are our time over SQLite's; the longest wait is the",
      "longest one post (or transaction step) waited.", "",
      head(["rows a transaction", "ours rows/s", "SQLite WAL rows/s", "SQLite rollback rows/s",
            "vs WAL", "vs rollback", "longest wait ms: ours / WAL / rollback"]),
      ($s | sort_by(.run_name | capture("transaction:(?<n>[0-9]+)").n | tonumber) | .[]
       | (.run_name | capture("transaction:(?<n>[0-9]+)").n) as $n
       | if failed then row([$n, why, "", "", "", "", ""])
         else row([$n, (.rows_per_s | fig), (.sqlite_wal_rows_per_s | fig),
                   (.sqlite_rollback_rows_per_s | fig), (.vs_sqlite_wal | ratio),
                   (.vs_sqlite_rollback | ratio),
                   ([.longest_wait_ms, .sqlite_wal_longest_wait_ms,
                     .sqlite_rollback_longest_wait_ms] | map(fig) | join(" / "))]) end),
      ($s | settings_after)
    end;

# ---- everything else: checksums, ciphers and the page file, and any benchmark no table names

def shown($r):
  $r.run_name as $n
  | ($n | test("^BM_(Workload|Commits/|SharedWriters/)"))
    or ((query_items + fresh_items) | any(. as $item | $n | test("^" + $item[0] + "(/|$)")));
def low_level: "^BM_(Crc32|Sha1|Blowfish|Xor|Page|TransactionOf)";
def others($r; $title; $intro):
  if ($r | length) == 0 then empty else
    "## " + $title, "",
    $intro, "",
    head(["benchmark", "time per operation", "throughput", "ratio"]),
    ($r[] | if failed then row(["`" + .run_name + "`", why, "", ""])
            else row(["`" + .run_name + "`",
                      (.real_time | fig) + " " + .time_unit,
                      (if .bytes_per_second then (.bytes_per_second / 1048576 | fig) + " MB/s"
                       else "-" end),
                      ((.vs_plain // .vs_sqlite) | ratio)]) end),
    ($r | settings_after)
  end;
def rest($all):
  ($all | map(select(shown(.) | not))) as $r
  | [others($r | map(select(.run_name | test(low_level)));
            "Checksums, ciphers and the page file";
            "Throughput on page-sized buffers; the page file beside plain `pread`/`pwrite` of the same pages (ratio: our time over theirs).")],
    [others($r | map(select(.run_name | test(low_level) | not)); "Other benchmarks";
            "Benchmarks no table above names (ratio: our time over SQLite's, where they compare).")];

results as $all
| [[workload($all)], [queries($all)], [fresh($all)], [commits($all)], [shared($all)],
   rest($all)]
| map(select(length > 0) | . + [""]) | add // [] | .[:-1] | .[]
