#!/usr/bin/env bash
# markdown_links_check.sh FILE_OR_FOLDER...
# Every relative link in the Markdown files given (a folder stands for the .md files directly in it) must name
# a file that exists and, when it carries a #fragment, a heading in that file with that anchor. Links inside
# code are examples, not links; web and mail addresses are not followed. Prints one line per broken link and
# exits 1 when there is any.
set -euo pipefail
export LC_ALL=C

# The text outside fenced code blocks and code spans.
# shellcheck disable=SC2016  # the backticks are Markdown's, not a command substitution
prose() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced' "$1" | sed 's/`[^`]*`//g'
}

# The anchors of a file's headings, as GitHub makes them: lower case, punctuation dropped, spaces as hyphens.
anchors() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    tr -d '`' | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

broken=0
report() {
  echo "$1: $2: $3"
  broken=1
}

check_file() {
  local file=$1 dir target path fragment resolved
  dir=$(dirname "$file")
  while IFS= read -r target; do
    target=${target#](}
    target=${target%)}
    target=${target%% *}  # a title after the address
    [[ -z $target || $target =~ ^[a-zA-Z][a-zA-Z0-9+.-]*: ]] && continue
    path=${target%%#*}
    fragment=
    [[ $target == *#* ]] && fragment=${target#*#}
    resolved=$file
    if [[ -n $path ]]; then
      resolved=$dir/$path
      if [[ ! -e $resolved ]]; then
        report "$file" "$target" "no such file"
        continue
      fi
    fi
    if [[ -n $fragment ]] && ! anchors "$resolved" | grep -qxF -- "$fragment"; then
      report "$file" "$target" "no such heading"
    fi
  done < <(prose "$file" | grep -o '\]([^)]*)' || true)
}

for arg in "$@"; do
  if [[ -d $arg ]]; then
    for file in "$arg"/*.md; do
      [[ -e $file ]] && check_file "$file"
    done
  elif [[ -f $arg ]]; then
    check_file "$arg"
  else
    report "$arg" "$arg" "no such file"
  fi
done
exit "$broken"
