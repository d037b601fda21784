#pragma once
// md4c, loaded the first time Markdown is rendered. Showing an image never
// renders Markdown, and a library loaded at every start costs the dynamic
// loader's work and its pages on each one.

#include <md4c-html.h>
#include <md4c.h>

#include <string>

namespace tildeshow {

struct Md4c {
  decltype(&md_parse) parse = nullptr;
  decltype(&md_html) html = nullptr;
};

// The library's functions; nullptr when it cannot be loaded, with why in
// one line in `error`.
const Md4c* md4c(std::string& error);

}  // namespace tildeshow
