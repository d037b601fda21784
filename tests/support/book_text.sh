# A text too large for one image, a book of 3 parts: versions underlined,
# 25 numbered items each. Sourced by the terminal and DOSBox tests of books.
book_text() {
  local version item
  for ((version = 1; version <= 100; version++)); do
    printf 'Version 1.%d\n===========\n\n' $version
    for ((item = 1; item <= 25; item++)); do
      printf '  * Item %d of version 1.%d, a change worth a line of its own.\n' $item $version
    done
    printf '\n'
  done
}
