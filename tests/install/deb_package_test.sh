# The .deb that `make package` builds: made from the build folder into a
# scratch folder, unpacked with dpkg -x, and what it installed run from
# there: the binary, its man page, the docs the man page names.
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

# Its dependencies come from the libraries the binary links, as
# dpkg-shlibdeps finds them: the package of every shared library the
# installed binary needs (which ones depends on the build: the C++ runtime
# and the terminal library are linked in where they can be), the C
# library's at least, and md4c's, which it loads by name.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "\\blibc6\\b" <<< "$depends" || fail "Depends lacks libc6: [$depends]"
while read -r soname; do
  package=$(dpkg -S "*/$soname" 2>/dev/null | head -1 | sed 's/[:,].*//')
  [ -n "$package" ] || fail "no installed package holds $soname"
  grep -q "\\b$package\\b" <<< "$depends" || fail "Depends lacks $package for $soname: [$depends]"
done < <({
  readelf -d "$root/usr/bin/tildeshow" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' \
    | grep -v '^ld-linux'
  # and those it loads when Markdown is first rendered
  echo libmd4c.so.0
  echo libmd4c-html.so.0
})
for file in usr/bin/tildeshow usr/share/man/man1/tildeshow.1.gz usr/share/doc/tildeshow/README.md \
  usr/share/doc/tildeshow/markup.md usr/share/doc/tildeshow/image-format.md; do
  [ -f "$root/$file" ] || fail "the package does not install /$file"
done
[ -x "$root/usr/bin/tildeshow" ] || fail "/usr/bin/tildeshow is not executable"

version=$("$root/usr/bin/tildeshow" --version)
grep -q "^tildeshow [0-9][0-9.]*$" <<< "$(head -1 <<< "$version")" \
  || fail "--version's first line: [$version]"
grep -q "document images" <<< "$version" || fail "--version names no format: [$version]"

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
