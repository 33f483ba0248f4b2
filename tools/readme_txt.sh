#!/usr/bin/env bash
# Renders the pilots' read-me, docs/pilots.md (its one source), as README.TXT for the release
# archive: plain text that Notepad on Windows 98 shows as written. Uses bash and awk only.
#   tools/readme_txt.sh [MARKDOWN [VERSION]] > README.TXT      (default docs/pilots.md)
# The output has CRLF line endings, ASCII only, lines of at most 78 columns, and no markup:
# headings are in capitals or underlined, `code`, **strong** and *emphasis* lose their marks, a link keeps its
# text (and its address when it is a web address), lists and fenced blocks keep their indent.
# Paragraphs are wrapped; a fenced line is kept as it is. What the read-me cannot show plainly
# is refused with the line it is on: tables (write them as lists), a fenced line longer than
# 78 columns, and characters outside ASCII other than the dashes, quotes and ellipsis it
# spells out. VERSION, when given, is printed under the title.
set -euo pipefail
source=${1:-$(dirname "$0")/../docs/pilots.md}
version=${2:-}
[ -f "$source" ] || { echo "readme_txt: no $source" >&2; exit 2; }

LC_ALL=C awk -v width=78 -v version="$version" -v source="$source" '
BEGIN {
    blank = 1  # no blank line before the first
}
function fail(message) {
    printf "readme_txt: %s:%d: %s\n", source, NR, message > "/dev/stderr"
    failed = 1
    exit 1
}
function out(line) {
    if (length(line) > width) fail("line longer than " width " columns: " line)
    if (line ~ /[^\t -~]/) fail("character outside ASCII: " line)
    printf "%s\r\n", line
    blank = (line == "")
}
function spaces(n,    s) {
    s = ""
    while (n-- > 0) s = s " "
    return s
}
# Typographic characters spelled in ASCII; anything else outside ASCII is refused by out().
function ascii(s) {
    gsub(/\342\200\224/, " - ", s)    # em dash
    gsub(/\342\200\223/, "-", s)      # en dash
    gsub(/\342\200\230|\342\200\231/, "\047", s)
    gsub(/\342\200\234|\342\200\235/, "\"", s)
    gsub(/\342\200\246/, "...", s)
    gsub(/\302\240/, " ", s)          # no-break space
    return s
}
function inline(s,    text, url) {
    s = ascii(s)
    # Links: [text](address) -> text, or text (address) for a web address.
    while (match(s, /\[[^]]*\]\([^)]*\)/)) {
        text = substr(s, RSTART + 1)
        text = substr(text, 1, index(text, "]") - 1)
        url = substr(s, RSTART + length(text) + 3, RLENGTH - length(text) - 4)
        if (url ~ /^(https?|ftp):/) text = text " (" url ")"
        s = substr(s, 1, RSTART - 1) text substr(s, RSTART + RLENGTH)
    }
    gsub(/`/, "", s)
    gsub(/\*\*/, "", s)
    # Emphasis marks only where they open or close a word, so a file name keeps its stars.
    s = " " s " "
    while (match(s, /[ (]\*[^ *]([^*]*[^ *])?\*[ .,;:)]/))
        s = substr(s, 1, RSTART) substr(s, RSTART + 2, RLENGTH - 4) substr(s, RSTART + RLENGTH - 1)
    return substr(s, 2, length(s) - 2)
}
# Writes the paragraph gathered so far, wrapped: the first line after `first`, the others
# after `rest`.
function flush(    words, n, i, line, prefix) {
    if (para == "") return
    n = split(inline(para), words, / +/)
    line = ""
    prefix = first
    for (i = 1; i <= n; i++) {
        if (words[i] == "") continue
        if (line != "" && length(prefix line " " words[i]) > width) {
            out(prefix line)
            prefix = rest
            line = ""
        }
        line = line == "" ? words[i] : line " " words[i]
    }
    if (line != "") out(prefix line)
    para = ""
}
function startParagraph(firstPrefix, restPrefix, text) {
    flush()
    first = firstPrefix
    rest = restPrefix
    para = text
}
{
    sub(/\r$/, "")
}
fence != "" {
    if ($0 ~ /^ *```/) {
        fence = ""
        next
    }
    line = $0
    if (substr(line, 1, fenceIndent) ~ /^ *$/) line = substr(line, fenceIndent + 1)
    if (line != "" && length(spaces(fenceIndent) line) > width)
        fail("fenced line longer than " width " columns: " line)
    out(line == "" ? "" : spaces(fenceIndent) ascii(line))
    next
}
/^ *```/ {
    flush()
    match($0, /^ */)
    fenceIndent = RLENGTH
    fence = "open"
    next
}
/^[ \t]*$/ {
    flush()
    if (!blank) out("")
    next
}
/^ *\|/ {
    fail("a table: write it as a list, Notepad cannot show it")
}
/^#+ / {
    flush()
    match($0, /^#+/)
    level = RLENGTH
    title = inline(substr($0, level + 2))
    if (level == 1) {
        title = toupper(title)
        out(title)
        out(substr("==============================================================================", 1, length(title)))
        if (version != "") {
            out("")
            out("Version " version)
        }
    } else if (level == 2) {
        out(title)
        out(substr("------------------------------------------------------------------------------", 1, length(title)))
    } else {
        out(toupper(title))
    }
    next
}
/^ *[-*+] / {
    match($0, /^ *[-*+] /)
    startParagraph(spaces(RLENGTH - 2) "- ", spaces(RLENGTH), substr($0, RLENGTH + 1))
    next
}
/^ *[0-9]+\. / {
    match($0, /^ *[0-9]+\. /)
    marker = substr($0, 1, RLENGTH)
    sub(/^ */, "", marker)
    startParagraph(spaces(RLENGTH - length(marker)) marker, spaces(RLENGTH), substr($0, RLENGTH + 1))
    next
}
{
    if (para != "") {
        line = $0
        sub(/^ +/, "", line)
        para = para " " line
    } else {
        match($0, /^ */)
        startParagraph(spaces(RLENGTH), spaces(RLENGTH), substr($0, RLENGTH + 1))
    }
}
END {
    if (failed) exit 1
    if (fence != "") fail("a fenced block is not closed")
    flush()
}
' "$source"
