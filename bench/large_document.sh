#!/usr/bin/env bash
# Peak memory and time of checking one very large feed document: 2,000,000 tiny items in a
# 14 MB document, checked twice (stored, then all duplicates). Usage:
#   bench/large_document.sh [NIMBREL_CLI [BASELINE_NIMBREL_CLI]]
# With a baseline program (another build) both run on the same document in this run and the
# ratios are printed. Needs python3 (to serve the document) and GNU time.
set -euo pipefail
cli=${1:-build/bin/nimbrel-cli}
baseline=${2:-}
items=${ITEMS:-2000000}
work=$(mktemp -d)
trap 'kill "${server:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work/feed.xml" "$items" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    out.write("<rss><channel><title>Large</title>")
    out.write("<item/>" * int(sys.argv[2]))
    out.write("</channel></rss>")
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
sleep 1
echo "document: $(stat -c %s "$work/feed.xml") bytes, $items items"

# Prints "peak_kib seconds" of one check.
measure() {
    local program=$1 db=$2 feed=$3
    /usr/bin/time -f "%M %e" -o "$work/time" "$program" --settings "$work/settings.ini" \
        --db "$db" check --timeout 600 "$feed" >"$work/out" 2>/dev/null || true
    echo "$(cat "$work/time") $(cut -f3 "$work/out")"
}

run() {
    local program=$1 name=$2 db="$work/$2.rdb"
    "$program" --settings "$work/settings.ini" --db "$db" init >/dev/null
    local feed
    feed=$("$program" --settings "$work/settings.ini" --db "$db" add-feed \
        "http://127.0.0.1:$port/feed.xml")
    read -r first_kib first_s first_result < <(measure "$program" "$db" "$feed")
    read -r second_kib second_s second_result < <(measure "$program" "$db" "$feed")
    echo "$name: first check ${first_kib} KiB peak, ${first_s} s ($first_result);" \
        "second check ${second_kib} KiB peak, ${second_s} s ($second_result)"
    eval "${name}_kib=$first_kib ${name}_s=$first_s ${name}_kib2=$second_kib ${name}_s2=$second_s"
}

run "$cli" current
if [ -n "$baseline" ]; then
    run "$baseline" baseline
    python3 - "$current_kib" "$baseline_kib" "$current_s" "$baseline_s" \
        "$current_kib2" "$baseline_kib2" "$current_s2" "$baseline_s2" <<'PY'
import sys
c, b, cs, bs, c2, b2, cs2, bs2 = map(float, sys.argv[1:])
print(f"first check: peak memory {c / b:.2f} of the baseline, time {cs / bs:.2f} of the baseline")
print(f"second check: peak memory {c2 / b2:.2f} of the baseline, time {cs2 / bs2:.2f} of the baseline")
PY
fi
