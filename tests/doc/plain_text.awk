# The words of a document with its mark-up taken away, for the tests of the
# documents: -v format=md (Markdown), man (a manual page in troff's man
# macros) or txt (plain text, CR LF or LF). With -v exits=1, instead, the
# document's table of exit codes: one line for each, its code, a tab and its
# meaning.
function unescape(s) {
  gsub(/\\-/, "-", s)
  gsub(/\\\(dq/, "\"", s)
  gsub(/\\\(aq/, "'", s)
  gsub(/\\f[BIRP]/, "", s)
  gsub(/\\[%&]/, "", s)
  gsub(/\\e/, "\\", s)
  return s
}
# The arguments of a macro line, double quotes kept together, joined by
# `sep`.
function macro_args(line, sep,   out, i, c, word, quoted, any, n) {
  out = ""
  word = ""
  quoted = 0
  any = 0
  n = 0
  sub(/^\.[A-Za-z]+[ ]*/, "", line)
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "\"") { quoted = !quoted; any = 1; continue }
    if (c == " " && !quoted) {
      if (any) { out = out (n++ ? sep : "") word }
      word = ""
      any = 0
      continue
    }
    word = word c
    any = 1
  }
  if (any) out = out (n++ ? sep : "") word
  return unescape(out)
}
function man_line(line) {
  if (line ~ /^\.\\"/) return ""
  if (line ~ /^\.(B|I|SM|SB|SH|SS)( |$)/) return macro_args(line, " ")
  if (line ~ /^\.(BR|RB|IR|RI|BI|IB)( |$)/) return macro_args(line, "")
  if (line ~ /^\./) return ""
  return unescape(line)
}
function md_line(line,   link) {
  gsub(/`/, "", line)
  gsub(/\*\*/, "", line)
  gsub(/\\\|/, "|", line)
  # A link or a picture is its text.
  while (match(line, /!?\[[^]]*\]\([^)]*\)/)) {
    link = substr(line, RSTART, RLENGTH)
    sub(/^!?\[/, "", link)
    sub(/\]\(.*$/, "", link)
    line = substr(line, 1, RSTART - 1) link substr(line, RSTART + RLENGTH)
  }
  return line
}
function flush() {
  if (code != "") {
    gsub(/[ \t]+/, " ", meaning)
    sub(/^ /, "", meaning)
    sub(/ $/, "", meaning)
    print code "\t" meaning
  }
  code = ""
  meaning = ""
}
{ sub(/\r$/, "") }
!exits && format == "man" { print man_line($0); next }
!exits && format == "md" { print md_line($0); next }
!exits { print; next }
# The exit codes. Markdown: the rows "| N | meaning |".
format == "md" {
  if (match($0, /^\| [0-9]+ \| /)) {
    line = md_line($0)
    sub(/^\| /, "", line)
    sub(/ \|$/, "", line)
    split(line, cells, / \| /)
    print cells[1] "\t" cells[2]
  }
  next
}
# A manual page: the items of the section EXIT STATUS, ".TP", ".B N", the
# meaning.
format == "man" {
  if ($0 ~ /^\.SH/) { flush(); in_section = ($0 ~ /^\.SH "?EXIT STATUS"?$/); next }
  if (!in_section) next
  if ($0 ~ /^\.TP/) { flush(); tag_next = 1; next }
  if (tag_next) { code = man_line($0); tag_next = 0; next }
  meaning = meaning " " man_line($0)
  next
}
# Plain text: the lines "    N   meaning" under the heading "Exit codes", up
# to the next heading's underline.
{
  if ($0 ~ /^Exit codes/) { in_section = 1; next }
  if (in_section && seen && $0 ~ /^---/) in_section = 0
  if (in_section && match($0, /^    [0-9]+  +/)) {
    seen = 1
    meaning = substr($0, RLENGTH + 1)
    code = $0
    sub(/^ +/, "", code)
    sub(/ .*$/, "", code)
    print code "\t" meaning
    code = ""
  }
}
END { if (exits) flush() }
