#!/usr/bin/env bash
# Completes nimbrel-cli command lines as bash does at a prompt and checks the answers.
# Arguments: bash-completion's main script, our completion file, the folder of nimbrel-cli.
set -u
# shellcheck disable=SC1090
source "$1"
# shellcheck disable=SC1090
source "$2"
PATH="$3:$PATH"

failures=0
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/news.rdb" "$folder/subscriptions.opml"

# expect "ANSWER WORDS" WORD... : completes the last word of the line.
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _nimbrel_cli nimbrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$wanted" ]]; then
        echo "completing \"$*\": wanted \"$wanted\", got \"$got\""
        failures=$((failures + 1))
    fi
}

expect "check check-all" nimbrel-cli ch
expect "list-bin-items list-bins" nimbrel-cli --db "$folder/news.rdb" list-bi
expect "--json" nimbrel-cli --js
expect "--no-discover" nimbrel-cli add-feed https://example.org/ --no
expect "--password-stdin" nimbrel-cli edit-feed 3 --login me --pa
expect "$folder/news.rdb" nimbrel-cli --db "$folder/ne"
expect "$folder/subscriptions.opml" nimbrel-cli import-opml "$folder/sub"
expect "" nimbrel-cli add-feed --group ""

echo "$((8 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
