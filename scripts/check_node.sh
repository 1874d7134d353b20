#!/usr/bin/env bash
# Checks a Node.js version against the range that web/package.json declares
# under "engines": the page's build tools (Vite, rolldown, jsdom) fail with
# unrelated errors on anything older.
#
#   check_node.sh                   the node on PATH; says what is wrong and
#                                   how to put it right, and fails
#   check_node.sh --accepts VERSION only the answer, as the exit status; for
#                                   the version a package source offers
#
# VELMORA_RERUN names the command that the user ran and should run again once
# Node.js is put right (scripts/run.sh, scripts/test.sh, cmake and so on).
set -euo pipefail
cd "$(dirname "$0")/.."

range=$(sed -n 's/^ *"node": *"\([^"]*\)".*$/\1/p' web/package.json)
if [ -z "$range" ]; then
  echo "web/package.json names no Node.js version under \"engines\"." >&2
  exit 2
fi

# The range's terms, one a line: "^X.Y.Z" (that major version, from X.Y.Z on)
# or ">=X.Y.Z"; nothing else is used there.
terms() { sed 's/ *|| */\n/g; s/^ *//; s/ *$//' <<<"$range"; }

# Prints "MAJOR MINOR PATCH" of a version such as v20.19.0, 20.19.0 or
# Debian's 18.19.0+dfsg-6~deb12u2; fails on anything else.
numbers() {
  [[ $1 =~ ^([0-9]+:)?v?([0-9]+)\.([0-9]+)\.([0-9]+) ]] || return 1
  echo "${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
}

# Whether "A B C" is at least "X Y Z".
at_least() {
  local a=($1) b=($2)
  ((a[0] != b[0])) && { ((a[0] > b[0])); return; }
  ((a[1] != b[1])) && { ((a[1] > b[1])); return; }
  ((a[2] >= b[2]))
}

accepts() {
  local have term want
  have=$(numbers "$1") || return 1
  while read -r term; do
    case $term in
      ^*) want=$(numbers "${term#^}") || continue
          [ "${have%% *}" = "${want%% *}" ] && at_least "$have" "$want" && return 0 ;;
      '>='*) want=$(numbers "${term#>=}") || continue
          at_least "$have" "$want" && return 0 ;;
    esac
  done < <(terms)
  return 1
}

# The range in words: "20.19.0 or a later 20.x, 22.13.0 or a later 22.x, or
# 24.0.0 and later".
in_words() {
  local term from words=()
  while read -r term; do
    case $term in
      ^*) from=${term#^}; words+=("$from or a later ${from%%.*}.x") ;;
      '>='*) words+=("${term#>=} and later") ;;
      *) words+=("$term") ;;
    esac
  done < <(terms)
  local text=${words[0]} i
  for ((i = 1; i < ${#words[@]}; i++)); do
    if ((i == ${#words[@]} - 1)); then text+=", or ${words[i]}"; else text+=", ${words[i]}"; fi
  done
  echo "$text"
}

# Whether a version lies below every term of the range.
too_old() {
  local have term want
  have=$(numbers "$1") || return 1
  while read -r term; do
    want=$(numbers "${term#"${term%%[0-9]*}"}") || continue
    at_least "$have" "$want" && return 1
  done < <(terms)
  return 0
}

if [ "${1:-}" = "--accepts" ]; then
  accepts "${2:-}"
  exit
fi

explain() {
  cat >&2 <<MESSAGE
$1: the page's build tools need Node.js $(in_words)
(web/package.json, "engines": "$range").
Install such a Node.js, for instance the current LTS release from nodejs.org or from a
package source that carries one (Debian 12's own nodejs package is 18.x), put it first
on PATH and run ${VELMORA_RERUN:-scripts/check_node.sh} again.
MESSAGE
  exit 1
}

node_path=$(command -v node) || explain "Node.js is not installed"
version=$(node --version 2>/dev/null) || version=""
if ! accepts "$version"; then
  if [ -z "$version" ]; then
    explain "$node_path does not tell its version (node --version)"
  elif too_old "$version"; then
    explain "Node.js $version ($node_path) is too old"
  else
    explain "Node.js $version ($node_path) is not supported"
  fi
fi
