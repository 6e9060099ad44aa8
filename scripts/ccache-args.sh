#!/usr/bin/env bash
# Prints the CMake arguments that put ccache in front of the compilers, when
# it is installed.
if command -v ccache >/dev/null 2>&1; then
  echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
