#!/usr/bin/env bash
# lint.sh on small planted trees: each fault alone must fail it with a
# message naming the file, a clean tree must pass, and so must the real tree.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lint="$here/lint.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A small tree that keeps every rule: a logic file using the display-free
# kit, an interface file drawing with Cairo, a listed CMake source.
clean_tree() {
	local t=$1
	mkdir -p "$t/kit/app" "$t/kit/storage" "$t/kit/support" "$t/kit/interface" "$t/kit/host/gtk" "$t/src/logic" "$t/src/views" "$t/tests/app/droptarget"
	printf '#pragma once\n' >"$t/kit/support/String.h"
	printf '#pragma once\n' >"$t/kit/interface/View.h"
	printf '#pragma once\n' >"$t/kit/storage/Entry.h"
	printf '#pragma once\n' >"$t/kit/app/Messenger.h"
	printf '#include "Entry.h"\n#include "Messenger.h"\n' >"$t/kit/app/Messenger.cpp"
	printf '#include "Entry.h"\n' >"$t/kit/storage/Entry.cpp"
	printf '#include "View.h"\n#include <cairo.h>\n' >"$t/kit/interface/View.cpp"
	printf '#include <gtk/gtk.h>\n' >"$t/kit/host/gtk/GtkDisplay.cpp"
	printf '#include <gtk/gtk.h>\n' >"$t/tests/app/droptarget/target.cpp"
	printf '#pragma once\n' >"$t/src/views/mainWindow.h"
	printf '#include "String.h"\n' >"$t/src/logic/Util.cpp"
	printf '#include "mainWindow.h"\n#include "View.h"\n' >"$t/src/views/mainWindow.cpp"
	printf 'add_library(zkit STATIC support/String.cpp)\n' >"$t/kit/CMakeLists.txt"
}

expect() {
	local want=$1 name=$2 file=$3 text=$4
	local t="$work/$name"
	clean_tree "$t"
	if [ -n "$file" ]; then
		mkdir -p "$(dirname "$t/$file")"
		printf '%s\n' "$text" >>"$t/$file"
	fi
	local out rc
	out=$(bash "$lint" "$t" 2>&1)
	rc=$?
	if [ "$want" = fail ]; then
		if [ "$rc" -ne 1 ] || ! grep -qF "$file" <<<"$out"; then
			echo "FAIL $name: expected lint to fail naming $file (rc $rc): $out"
			status=1
		fi
	elif [ "$rc" -ne 0 ]; then
		echo "FAIL $name: expected lint to pass (rc $rc): $out"
		status=1
	fi
}

expect pass clean "" ""
expect fail gtk_in_logic src/logic/Draw.cpp '#include <gtk/gtk.h>'
expect fail cairo_in_views src/views/Paint.cpp '#include <cairo.h>'
expect fail pango_in_kit_support kit/support/Text.h '#  include <pango/pangocairo.h>'
expect fail glib_in_tests tests/kit/Loop.cpp '#include <glib.h>'
expect fail interface_in_logic src/logic/Util.cpp '#include "View.h"'
expect fail program_in_kit kit/support/String.cpp '#include "mainWindow.h"'
expect fail app_in_storage kit/storage/Entry.cpp '#include "Messenger.h"'
expect fail glob_in_cmake src/CMakeLists.txt 'file(GLOB sources CONFIGURE_DEPENDS *.cpp)'
expect fail glob_in_cmake_module cmake/Sources.cmake 'FILE (glob_recurse x *.cpp)'

if ! out=$(bash "$lint" 2>&1); then
	echo "FAIL the tree itself: $out"
	status=1
fi
[ "$status" -eq 0 ] && echo "lint_test: every planted fault is caught and the tree passes"
exit "$status"
