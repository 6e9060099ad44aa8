#!/usr/bin/env bash
# Layer and build rules of the tree, checked from the sources:
#   - Cairo, Pango, GTK, GDK and GLib headers only in kit/interface and
#     kit/host (the drop target of the drag-out smoke test, another
#     program's window, and the benchmarks' raw-Pango baselines aside);
#   - no interface-kit or host header in src/logic;
#   - no header of the program (src/) in kit/;
#   - no app kit header in kit/storage (app builds on storage);
#   - no file(GLOB in a CMakeLists.txt or *.cmake: sources are listed.
# Usage: lint.sh [ROOT]   (default: the tree this script is in)
# Prints each fault as FILE:LINE: what, exits 1 when there is any.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

faults=0
report() {
	echo "$1" >&2
	faults=$((faults + 1))
}

sources() {
	# The C++ sources and headers below the given folders, build trees aside.
	find "$@" -type d -name 'build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) -print 2>/dev/null
}

# Includes of one file as "LINE NAME" pairs (the base name of the header).
includes() {
	grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$1" |
		sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1 \2/'
}

gui='^(cairo|pango|gtk|gdk|gdk-pixbuf|glib|gio|gobject)([-/.]|$)'
while IFS= read -r file; do
	case "$file" in
		./kit/interface/*|./kit/host/*|*/droptarget/*|./bench/*) continue ;;
	esac
	while read -r line header; do
		[[ $header =~ $gui ]] && report "${file#./}:$line: display library header <$header> outside kit/interface and kit/host"
	done < <(includes "$file")
done < <(sources ./kit ./src ./tests ./fuzz ./bench)

# Headers by folder, by base name.
names_in() {
	sources "$@" | grep '\.h$' | xargs -r -n1 basename | sort -u
}
interface_headers=$(names_in ./kit/interface ./kit/columnlistview ./kit/splitpane ./kit/host)
program_headers=$(comm -23 <(names_in ./src) <(names_in ./kit))

while IFS= read -r file; do
	while read -r line header; do
		grep -qxF "$(basename "$header")" <<<"$interface_headers" &&
			report "${file#./}:$line: interface kit header \"$header\" in the display-free logic"
	done < <(includes "$file")
done < <(sources ./src/logic)

while IFS= read -r file; do
	while read -r line header; do
		grep -qxF "$(basename "$header")" <<<"$program_headers" &&
			report "${file#./}:$line: program header \"$header\" in the kit"
	done < <(includes "$file")
done < <(sources ./kit)

while IFS= read -r file; do
	while IFS=: read -r line _; do
		report "${file#./}:$line: file(GLOB in a CMake file; list the sources"
	done < <(grep -niE 'file[[:space:]]*\([[:space:]]*GLOB' "$file")
done < <(find . -type d \( -name 'build*' -o -name .git \) -prune -o -type f \( -name CMakeLists.txt -o -name '*.cmake' \) -print)

app_headers=$(comm -23 <(names_in ./kit/app) <(names_in ./kit/storage))
while IFS= read -r file; do
	while read -r line header; do
		grep -qxF "$(basename "$header")" <<<"$app_headers" &&
			report "${file#./}:$line: app kit header \"$header\" in the storage kit"
	done < <(includes "$file")
done < <(sources ./kit/storage)

if [ "$faults" -gt 0 ]; then
	echo "lint: $faults fault(s)" >&2
	exit 1
fi
echo "lint: the tree keeps its layers"
