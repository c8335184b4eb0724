#!/usr/bin/env bash
# Peak memory and time of `add-feed` and `check` on documents made to hurt, each within the
# 16 MiB download cap: one item holding 4.1 million empty elements, one item nesting 2.3
# million levels deep, and 2,000,000 tiny items. For the last, the time by which every item
# was stored is taken too (the database is watched while the check runs), so the folder step
# can be set against it. Usage:
#   bench/hostile_documents.sh [NIMBREL_CLI [BASELINE_NIMBREL_CLI]]
# With a baseline program (another build) both run on the same documents in this run and the
# ratios are printed. ITEMS (default 2000000) sets the number of tiny items, DOCS (default
# "flat deep items") the documents run. Needs python3 (to serve the documents), sqlite3 and
# GNU time.
set -euo pipefail
cli=${1:-build/bin/nimbrel-cli}
baseline=${2:-}
items=${ITEMS:-2000000}
docs=${DOCS:-flat deep items}
work=$(mktemp -d)
trap 'kill "${server:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work" "$items" <<'PY'
import sys
work, items = sys.argv[1], int(sys.argv[2])
def write(name, parts):
    with open(f"{work}/{name}", "w") as out:
        for part in parts:
            out.write(part)
write("flat.xml", ["<rss><channel><title>Flat</title><item><title>flat</title><description>",
                   "<a/>" * 4_100_000, "</description></item></channel></rss>"])
write("deep.xml", ["<rss><channel><title>Deep</title><item><title>deep</title><description>",
                   "<a>" * 2_300_000, "x", "</a>" * 2_300_000,
                   "</description></item></channel></rss>"])
write("items.xml", ["<rss><channel><title>Items</title>", "<item/>" * items,
                    "</channel></rss>"])
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
sleep 1
for doc in $docs; do
    echo "$doc.xml: $(stat -c %s "$work/$doc.xml") bytes"
done

# Prints "peak_kib seconds" of one command.
timed() {
    /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>/dev/null || true
    local kib seconds
    kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time")
    seconds=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$work/time" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    echo "$kib $seconds"
}

# The seconds after which the feed's items all stand in the database, watched from outside.
watch_stored() {
    local db=$1 items=$2 started=$3
    while :; do
        local count
        count=$(sqlite3 "file:$db?mode=ro" "SELECT count(*) FROM items" 2>/dev/null || echo 0)
        if [ "${count:-0}" -ge "$items" ]; then
            python3 -c "import time; print(round(time.time() - $started, 1))"
            return
        fi
        sleep 0.5
    done
}

run() {
    local program=$1 name=$2
    for doc in $docs; do
        local db="$work/$name-$doc.rdb" settings="$work/$name.ini"
        "$program" --settings "$settings" --db "$db" init >/dev/null
        read -r add_kib add_s < <(timed "$program" --settings "$settings" --db "$db" add-feed \
            "http://127.0.0.1:$port/$doc.xml")
        local feed
        feed=$(sqlite3 "$db" "SELECT max(feed_id) FROM feeds")
        local started stored="-"
        started=$(python3 -c 'import time; print(time.time())')
        if [ "$doc" = items ]; then
            watch_stored "$db" "$items" "$started" >"$work/stored" &
            local watcher=$!
        fi
        read -r check_kib check_s < <(timed "$program" --settings "$settings" --db "$db" check \
            --timeout 600 "$feed")
        if [ "$doc" = items ]; then
            wait "$watcher" || true
            stored=$(cat "$work/stored")
        fi
        echo "$name $doc: add-feed ${add_kib} KiB ${add_s} s; check ${check_kib} KiB ${check_s} s;" \
            "all items stored after ${stored} s"
        eval "${name}_${doc}_add=$add_kib ${name}_${doc}_check=$check_kib ${name}_${doc}_s=$check_s"
        [ "$doc" = items ] && eval "${name}_stored=$stored"
    done
}

run "$cli" current
case " $docs " in *" items "*)
    python3 - "$current_items_s" "$current_stored" <<'PY'
import sys
total, stored = map(float, sys.argv[1:])
print(f"current: whole check {total / stored:.2f} x the time to store the items, "
      f"{total - stored:.1f} s after the last item was stored")
PY
    ;;
esac
if [ -n "$baseline" ]; then
    run "$baseline" baseline
    for doc in $docs; do
        python3 - "$doc" $(eval echo "\$current_${doc}_add \$baseline_${doc}_add \$current_${doc}_check \$baseline_${doc}_check") <<'PY'
import sys
doc, ca, ba, cc, bc = sys.argv[1], *map(float, sys.argv[2:])
print(f"{doc}: add-feed peak {ca / ba:.2f} of the baseline, check peak {cc / bc:.2f} of the baseline")
PY
    done
    case " $docs " in *" items "*)
        python3 - "$baseline_items_s" "$baseline_stored" "$current_items_s" <<'PY'
import sys
total, stored, current = map(float, sys.argv[1:])
print(f"baseline: whole check {total / stored:.2f} x the time to store the items, "
      f"{total - stored:.1f} s after the last item was stored; "
      f"current check takes {current / total:.2f} of the baseline's time")
PY
        ;;
    esac
fi
