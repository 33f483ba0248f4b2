#!/usr/bin/env bash
# tools/readme_txt.sh on small Markdown inputs: what each construct becomes in the plain
# README.TXT, and what it refuses. Every output line must end in CRLF. Uses bash only.
#   check_readme_txt.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
long=$(printf 'word %.0s' {1..20})

# name @ Markdown input (printf format) @ expected text without CRs, or REFUSED @ why
cases=(
    "title@# Read me first\n@READ ME FIRST\n=============\n@a title in capitals, underlined to its length"
    "section@## Installing\n@Installing\n----------\n@a section underlined with dashes"
    "marks@Copy \`a.gau\` **now**, *then* stop.\n@Copy a.gau now, then stop.\n@code, strong and emphasis lose their marks"
    "stars kept@Copy *.gau and *.cfg files_here\n@Copy *.gau and *.cfg files_here\n@a star or underscore in a file name is not emphasis"
    "wrapped@${long}${long}\n@$(printf 'word %.0s' {1..14})word\n$(printf 'word %.0s' {1..14})word\n$(printf 'word %.0s' {1..9})word\n@a paragraph is wrapped at 78 columns"
    "numbered@1. First line\n   goes on\n2. Second\n@1. First line goes on\n2. Second\n@a numbered item's lines join, each item keeps its number"
    "bullet indent@- ${long}${long}\n@- $(printf 'word %.0s' {1..14})word\n  $(printf 'word %.0s' {1..14})word\n  $(printf 'word %.0s' {1..9})word\n@a bullet's wrapped lines line up under its text"
    "fenced@1. Add:\n\n   \`\`\`\n   [Window00]\n   gauge00=a!b, 1, 2\n   \`\`\`\n@1. Add:\n\n   [Window00]\n   gauge00=a!b, 1, 2\n@a fenced block keeps its lines and indent, without the fence"
    "links@See [the list](docs/x.md) or [the site](https://example.org/a).\n@See the list or the site (https://example.org/a).\n@a link keeps its text, and a web address"
    "dashes@Close \xe2\x80\x94 then \xe2\x80\x9copen\xe2\x80\x9d\xe2\x80\xa6\n@Close - then \"open\"...\n@typographic dashes, quotes and ellipsis spelt in ASCII"
    "table@| a | b |\n|---|---|\n@REFUSED@a table cannot be shown plainly"
    "accent@Caf\xc3\xa9\n@REFUSED@Notepad on Windows 98 would not show UTF-8"
    "long fenced line@\`\`\`\n$(printf 'x%.0s' {1..79})\n\`\`\`\n@REFUSED@a fenced line is never cut, so it must fit"
    "open fence@\`\`\`\nleft open\n@REFUSED@a fence that is never closed"
)
for row in "${cases[@]}"; do
    IFS='@' read -r name input expected why <<< "$row"
    printf -- "$input" > "$work/in.md"
    if "$root/tools/readme_txt.sh" "$work/in.md" > "$work/out.txt" 2> "$work/err.txt"; then
        got=$(tr -d '\r' < "$work/out.txt")
        lines=$(wc -l < "$work/out.txt")
        crlf=$(grep -c $'\r$' "$work/out.txt")
        if [ "$expected" = REFUSED ]; then
            echo "FAIL $name: accepted, expected a refusal ($why)"
            status=1
        elif [ "$got" != "$(printf -- "$expected")" ]; then
            echo "FAIL $name: $why"
            echo "  expected: $(printf -- "$expected" | sed -n l | tr '\n' ' ')"
            echo "  got:      $(sed -n l <<< "$got" | tr '\n' ' ')"
            status=1
        elif [ "$lines" != "$crlf" ]; then
            echo "FAIL $name: $((lines - crlf)) of $lines lines without CRLF"
            status=1
        else
            echo "ok $name"
        fi
    elif [ "$expected" = REFUSED ] && [ -s "$work/err.txt" ]; then
        echo "ok $name: $(cat "$work/err.txt")"
    else
        echo "FAIL $name: refused ($(cat "$work/err.txt")), expected output ($why)"
        status=1
    fi
done
exit $status
