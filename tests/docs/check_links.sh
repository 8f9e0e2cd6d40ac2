#!/bin/sh
# check_links.sh PAGE...: every relative link of each Markdown page, [text](target), names a
# file or folder that exists (its path taken from the page's folder), and a "#anchor" on a
# Markdown page names one of that page's headings, spelled as the repository's host spells
# heading anchors (lower case, punctuation but "-" and "_" dropped, each blank a "-"). Links
# with a scheme (https:, mailto:) and anything inside fenced code blocks are not looked at.
# Each dangling link is named with its page and line; the exit status is 1 if there is one.
dangling=0

# The page's lines outside fenced code blocks, each as "NUMBER<tab>TEXT".
prose() { awk '/^```/ { fenced = !fenced; next } !fenced { print NR "\t" $0 }' "$1"; }

anchors() {
  prose "$1" | cut -f2- | sed -n 's/^#\{1,6\} \{1,\}//p' | tr 'A-Z' 'a-z' |
    sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for page in "$@"; do
  [ -f "$page" ] || { echo "$page: no such page"; dangling=$((dangling + 1)); continue; }
  folder=$(dirname "$page")
  links=$(prose "$page" | awk -F'\t' '{
    text = $2
    while (match(text, /\]\([^) ]+\)/)) {
      print $1 "\t" substr(text, RSTART + 2, RLENGTH - 3)
      text = substr(text, RSTART + RLENGTH)
    }
  }')
  [ -n "$links" ] || continue
  while IFS="$(printf '\t')" read -r line target; do
    case $target in [a-z]*:*) continue ;; esac
    path=${target%%#*}
    anchor=
    case $target in *#*) anchor=${target#*#} ;; esac
    file=$page
    [ -n "$path" ] && file="$folder/$path"
    if [ ! -e "$file" ]; then
      echo "$page:$line: the link to $target leads nowhere"
      dangling=$((dangling + 1))
    elif [ -n "$anchor" ] && [ "${file%.md}" != "$file" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "$page:$line: $target: the page has no heading with that anchor"
      dangling=$((dangling + 1))
    fi
  done <<LINKS
$links
LINKS
done
if [ "$dangling" -gt 0 ]; then
  echo "$dangling dangling link(s)"
  exit 1
fi
echo "every relative link of $# page(s) resolves"
