# The .deb that `make package` builds: made from the build folder into a
# scratch folder, checked by lintian, unpacked with dpkg -x, and what it
# installed run from there: the binary, its man page, the docs the man page
# and the docs name.
set -euo pipefail

build=$(realpath "${1:?usage: deb_package_test.sh BUILD_DIR}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tildeshow-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/tildeshow_*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in $(ls "$scratch/out")"
deb=${debs[0]}

root=$scratch/root
dpkg -x "$deb" "$root"

# lintian, failing on errors; its warnings and notes stay in the log.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/bootstrap installs it)"
lintian --fail-on error --display-info "$deb" > "$scratch/lintian.log" 2>&1 \
  || { cat "$scratch/lintian.log" >&2; fail "lintian finds errors in the package"; }
grep -v "^running with root privileges" "$scratch/lintian.log" || true

# The package holding each of the named shared libraries, one a line.
packages_of() {
  while read -r soname; do
    package=$(dpkg -S "*/$soname" 2>/dev/null | head -1 | sed 's/[:,].*//')
    [ -n "$package" ] || fail "no installed package holds $soname"
    echo "$package"
  done | sort -u
}
# The package names of a relation field, without versions or alternatives.
names_of() {
  tr ',|' '\n\n' <<< "$1" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u
}

# Its Depends are the packages of the shared libraries the installed binary
# needs, as dpkg-shlibdeps finds them, and nothing else (which libraries
# depends on the build: the C++ runtime and the terminal library are linked
# in where they can be), the C library's at least. md4c, which it loads by
# name when Markdown is first made, is recommended.
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(readelf -d "$root/usr/bin/tildeshow" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' \
  | grep -v '^ld-linux' | packages_of)
grep -qx libc6 <<< "$needed" || fail "the binary needs no libc6 library: [$needed]"
[ "$(names_of "$depends")" = "$needed" ] \
  || fail "Depends [$depends] is not the packages of the libraries the binary needs: [$needed]"
recommends=$(dpkg-deb -f "$deb" Recommends)
md4c=$(printf '%s\n' libmd4c.so.0 libmd4c-html.so.0 | packages_of)
[ "$(names_of "$recommends")" = "$md4c" ] || fail "Recommends [$recommends] is not md4c's [$md4c]"

docdir=usr/share/doc/tildeshow
for file in usr/bin/tildeshow usr/share/man/man1/tildeshow.1.gz $docdir/README.md $docdir/markup.md \
  $docdir/image-format.md $docdir/copyright $docdir/changelog.gz usr/share/lintian/overrides/tildeshow; do
  [ -f "$root/$file" ] || fail "the package does not install /$file"
done
[ -x "$root/usr/bin/tildeshow" ] || fail "/usr/bin/tildeshow is not executable"
top=$(zcat "$root/$docdir/changelog.gz" | head -1)
version=$(dpkg-deb -f "$deb" Version)
[[ "$top" == "tildeshow ($version) "* ]] \
  || fail "the changelog's last entry [$top] is not of version $version"
# Every page of docs/ the installed docs name is installed beside them (the
# man page as the man page).
for cited in $(grep -ohE 'docs/[A-Za-z0-9_.-]+[A-Za-z0-9]' "$root/$docdir"/*.md | sort -u); do
  name=${cited#docs/}
  [ "$name" = tildeshow.1 ] && continue
  [ -f "$root/$docdir/$name" ] || fail "the docs name $cited, which the package does not install"
done

said=$("$root/usr/bin/tildeshow" --version)
[ "$(head -1 <<< "$said")" = "tildeshow $version" ] || fail "--version's first line: [$said]"
grep -q "document images" <<< "$said" || fail "--version names no format: [$said]"

# The installed binary runs on its own: a text through it to a pipe.
printf 'From the installed binary\n' > "$scratch/notes.txt"
[ "$("$root/usr/bin/tildeshow" "$scratch/notes.txt" | cat)" = "From the installed binary" ] \
  || fail "the installed binary does not give a text back"

page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tildeshow.1.gz" 2> "$scratch/man.err")
[ ! -s "$scratch/man.err" ] || fail "man -l warns: $(cat "$scratch/man.err")"
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$section\$" <<< "$page" || fail "the man page has no $section section"
done
# Every installed doc the page names is in the package.
named=$(grep -oE '/usr/share/doc/tildeshow/[A-Za-z0-9_-]+\.[a-z]+' <<< "$page" | sort -u)
[ -n "$named" ] || fail "the man page names no installed docs"
for doc in $named; do
  [ -f "$root$doc" ] || fail "the man page names $doc, which the package does not install"
done
echo "PASS"
