#!/usr/bin/env bash
# Checks the link lines of a configured build: no program but the
# real-window ones (zizarodo, kitdemo, viewsdemo, and xds_target, the other
# program's window of the drag-out smoke test) may name a GTK or GDK
# library, and when the GTK host is built zizarodo's must (so a check that
# reads no link lines cannot pass).
# Usage: check-host-links.sh BUILD_DIR NINJA_PROGRAM [--gtk]
set -euo pipefail
build=$1
ninja=$2
expect_gtk=${3:-}
real_window='^(zizarodo|kitdemo|viewsdemo|xds_target)$'
gtk_pattern='(^|[/ ])-?l?(lib)?(gtk|gdk)[-_a-z0-9.]*'

if [ ! -f "$build/build.ninja" ]; then
	echo "check-host-links: $build is not a Ninja build; nothing checked" >&2
	exit 77
fi

status=0
checked=0
while IFS= read -r line; do
	path=${line%%: *}
	case "$path" in *'['*|/*) continue ;; esac
	name=$(basename "$path")
	link=$("$ninja" -C "$build" -t commands "$path" | tail -n 1)
	if [[ $name =~ $real_window ]]; then
		if [ "$name" = zizarodo ] && [ "$expect_gtk" = --gtk ] && ! grep -Eq "$gtk_pattern" <<<"$link"; then
			echo "check-host-links: zizarodo's link line names no GTK library" >&2
			status=1
		fi
		continue
	fi
	checked=$((checked + 1))
	if grep -Eq "$gtk_pattern" <<<"$link"; then
		echo "check-host-links: $path links GTK:" >&2
		grep -Eo "[^ ]*(gtk|gdk)[^ ]*" <<<"$link" | sort -u >&2
		status=1
	fi
done < <("$ninja" -C "$build" -t targets all | grep -E ': CXX_EXECUTABLE_LINKER__')

if [ "$checked" -eq 0 ]; then
	echo "check-host-links: no headless program found in $build" >&2
	exit 1
fi
[ "$status" -eq 0 ] && echo "check-host-links: $checked headless programs link no GTK library"
exit "$status"
