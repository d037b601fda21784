/*
 * Opens md4c's two shared libraries on the first request and gives every caller the same pair of
 * function pointers, or null with the text of the failure that stopped the load.
 */
#include "authoring/md4c_library.h"

#include <dlfcn.h>

#include <mutex>

namespace tildeshow {
namespace {

// By their sonames: the versions the program was built against.
constexpr const char* kParser = "libmd4c.so.0";
constexpr const char* kRenderer = "libmd4c-html.so.0";

struct Loaded {
  Md4c functions;
  std::string error;
};

Loaded load() {
  Loaded l;
  const auto fail = [&l](const char* library) {
    const char* why = dlerror();
    // dlerror names the library and says why.
    l.error = std::string("Markdown needs md4c: ") +
              (why != nullptr ? why : std::string("cannot load ") + library);
    // Drops a parse pointer that may already be set when the renderer's symbol is missing, because
    // md4c() judges success by parse alone.
    l.functions = {};
    return l;
  };
  // Neither handle is closed after success, since the pointers taken from them stay in use.
  void* parser = dlopen(kParser, RTLD_NOW | RTLD_LOCAL);
  if (parser == nullptr) return fail(kParser);
  void* renderer = dlopen(kRenderer, RTLD_NOW | RTLD_LOCAL);
  if (renderer == nullptr) return fail(kRenderer);
  l.functions.parse = reinterpret_cast<decltype(&md_parse)>(dlsym(parser, "md_parse"));
  if (l.functions.parse == nullptr) return fail(kParser);
  l.functions.html = reinterpret_cast<decltype(&md_html)>(dlsym(renderer, "md_html"));
  if (l.functions.html == nullptr) return fail(kRenderer);
  return l;
}

}  // namespace

const Md4c* md4c(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  // A failed load is kept as well: later calls get the same error without another try.
  std::call_once(once, [] { loaded = load(); });
  if (loaded.functions.parse == nullptr) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace tildeshow
