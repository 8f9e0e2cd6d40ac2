#!/bin/sh
# night_texts.sh NIGHT_CPP SRC_DIR: every trace text that the night's reading matches (the
# literal after Has(m, / StartsWith(m, / m ==, and each "Net Detect..." or "Remote Wake..."
# literal) still stands in the module's sources, so that a reworded trace line fails here
# instead of vanishing from the page.
night=$1; src=$2
texts=$( { grep -oE '(Has\(m, |StartsWith\(m, |m == )"[^"]*"' "$night" | sed -E 's/^[^"]*"//; s/"$//'
           grep -oE '"(Net Detect|Remote Wake)[^"]*"' "$night" | sed -E 's/^"//; s/"$//'; } | sort -u)
[ -n "$texts" ] || { echo "no trace text found in $night"; exit 1; }
missing=0
count=0
old_ifs=$IFS; IFS='
'
for text in $texts; do
  count=$((count + 1))
  grep -rqF -- "$text" "$src" || { echo "not in $src: \"$text\""; missing=$((missing + 1)); }
done
IFS=$old_ifs
[ "$missing" -eq 0 ] || { echo "$missing of $count trace texts are no longer the module's"; exit 1; }
echo "all $count trace texts that the night's page reads are the module's"
