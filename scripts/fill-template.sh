#!/usr/bin/env bash
# Fills a configuration template: every @NAME@ becomes the value given as
# NAME=VALUE, and the result goes to standard output.  Fails when the
# template holds a placeholder that was given no value, so that a half
# filled configuration never reaches a server.
# Usage: fill-template.sh TEMPLATE NAME=VALUE...
set -euo pipefail
template=${1:?usage: fill-template.sh TEMPLATE NAME=VALUE...}
shift
text=$(cat "$template"; echo x)
text=${text%x}
for pair in "$@"; do
  case $pair in
    [A-Z]*=*) ;;
    *) echo "fill-template: expected NAME=VALUE, got '$pair'" >&2; exit 2 ;;
  esac
  name=${pair%%=*}
  text=${text//"@$name@"/"${pair#*=}"}
done
if left=$(grep -o '@[A-Z_]*@' <<< "$text" | sort -u | tr '\n' ' ') && [ -n "$left" ]; then
  echo "fill-template: $template: no value for $left" >&2
  exit 1
fi
printf '%s' "$text"
