#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that everything
# lands where docs/deploy.md says: the program in lib/cgi-bin/snapdeck/, the
# configuration templates and the demo page in share/snapdeck/, and that
# the templates fill completely.  Usage: install.sh BUILD-DIRECTORY
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/snapdeck-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
program=$prefix/lib/cgi-bin/snapdeck/snapdeck
share=$prefix/share/snapdeck
[ -x "$program" ] || fail "no program at $program"
[ "$("$program" --version)" = "Snapdeck Rev. 1.01" ] || fail "the installed program does not run"
for file in apache/snapdeck.conf lighttpd/snapdeck.conf nginx/snapdeck.conf nginx/snapdeck-http.conf demo/index.html; do
  [ -f "$share/$file" ] || fail "no $share/$file"
done
[ -x "$share/fill-template.sh" ] || fail "no fill-template.sh"

# The operator's templates take exactly the values docs/deploy.md names.
values=(PROGRAM_DIR="$prefix/lib/cgi-bin/snapdeck" URL_PATH=/snapdeck FCGIWRAP_SOCKET=/run/fcgiwrap.socket)
for file in apache/snapdeck.conf lighttpd/snapdeck.conf nginx/snapdeck.conf nginx/snapdeck-http.conf demo/index.html; do
  "$share/fill-template.sh" "$share/$file" "${values[@]}" > /dev/null || fail "$file does not fill"
done

# The installed program checks its own directory: no list, no pictures.
set +e
report=$("$program" --check "$(id -un)")
code=$?
set -e
[ "$code" = 1 ] || fail "--check in an empty program directory exited with $code"
grep -q "Program directory: $prefix/lib/cgi-bin/snapdeck/" <<< "$report" || fail "--check names another directory: $report"
echo "install: all checks passed"
