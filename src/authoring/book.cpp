#include "authoring/book.h"

#include <algorithm>

#include "authoring/prepare.h"
#include "image/image_layout.h"
#include "image/image_writer.h"
#include "platform/reader_text.h"

namespace tildeshow {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBody = "~1F";
constexpr std::string_view kKey = "~1E";
constexpr std::size_t kKeyColumns = 6;  // "F10   ", "N 123 "

void add(std::vector<uint8_t>& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
}

// Bytes shown as they are: every tilde the markup's literal one.
void addShown(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) {
    if (b == '~') out.push_back('~');
    out.push_back(b);
  }
}

// A part's first line with something on it, as its reader sees it.
std::vector<uint8_t> firstLineOf(std::span<const uint8_t> text) {
  const std::string shown = readerText(text.first(std::min<std::size_t>(text.size(), 4096)));
  for (std::size_t at = 0; at < shown.size();) {
    std::size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    std::string_view line(shown.data() + at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(' ');
    // A rule says nothing of what follows it.
    if (first == std::string_view::npos ||
        line.find_first_not_of("-=*_#~ ") == std::string_view::npos)
      continue;
    line = line.substr(first, line.find_last_not_of(' ') + 1 - first);
    return {line.begin(), line.end()};
  }
  return {};
}

}  // namespace

Cuts chooseCuts(std::span<const CutLine> lines,
                const std::function<PartExtra(uint32_t from, uint32_t to)>& extra) {
  const uint32_t count = static_cast<uint32_t>(lines.size());
  std::vector<uint64_t> before(count + 1, 0);  // before[i]: the bytes of lines [0, i)
  for (uint32_t i = 0; i < count; ++i) before[i + 1] = before[i] + lines[i].bytes;
  const auto fits = [&](uint32_t from, uint32_t to) {
    const PartExtra more = extra(from, to);
    const uint64_t bytes = before[to] - before[from] + more.bytes + kPartEndBytes;
    return bytes <= textRoom(to - from + more.lines + kPartEndLines);
  };
  Cuts cuts;
  cuts.starts.push_back(0);
  for (uint32_t from = 0;;) {
    uint32_t longest = from;  // the end of the longest part that fits
    while (longest < count && fits(from, longest + 1)) ++longest;
    if (longest == count) return cuts;
    if (longest == from) {
      cuts.lineTooLong = from;
      cuts.starts.clear();
      return cuts;
    }
    // The best cut of the second half, the latest of its rank.
    const uint64_t half = before[from] + (before[longest] - before[from]) / 2;
    uint32_t cut = longest;
    for (uint32_t at = longest; at > from && before[at] >= half; --at)
      if (lines[at].rank < lines[cut].rank) cut = at;
    if (cuts.starts.size() == static_cast<std::size_t>(kMostBookParts)) {
      cuts.tooManyParts = true;
      cuts.starts.clear();
      return cuts;
    }
    cuts.starts.push_back(cut);
    from = cut;
  }
}

std::vector<uint8_t> contentsText(std::span<const uint8_t> title,
                                  const std::vector<std::vector<uint8_t>>& descriptions,
                                  std::span<const std::string> partNames) {
  const int parts = static_cast<int>(partNames.size());
  std::vector<uint8_t> out;
  int lines = 0;
  const auto endLine = [&] {
    add(out, kCrLf);
    ++lines;
  };
  add(out, kBody);
  add(out, kKey);
  addShown(out, title);
  add(out, kBody);
  endLine();
  endLine();
  add(out, kBody);
  add(out, "A book of " + partsCounted(static_cast<std::size_t>(parts)) +
               (parts == 1 ? ", a document of its own:" : ", each a document of its own:"));
  endLine();
  endLine();
  for (int part = 1; part <= parts; ++part) {
    const std::string key = contentsKeyOf(part, parts);
    add(out, kKey);
    add(out, key);
    add(out, kBody);
    add(out, std::string(kKeyColumns - key.size(), ' '));
    const std::string name = "Part " + std::to_string(part) + " of " + std::to_string(parts) + ": ";
    add(out, name);
    // The row's last cell is left free, where a colour code would not be read.
    const std::size_t room = kScreenColumns - 1 - kKeyColumns - name.size();
    std::span<const uint8_t> text;
    if (static_cast<std::size_t>(part - 1) < descriptions.size()) text = descriptions[part - 1];
    if (text.size() > room) {
      addShown(out, text.first(room - 3));
      add(out, "...");
    } else {
      addShown(out, text);
    }
    endLine();
  }
  endLine();
  add(out, kKey);
  add(out, "F1");
  add(out, kBody);
  if (parts > 1) {
    add(out, " to ");
    add(out, kKey);
    add(out, contentsKeyOf(std::min(parts, kKeyedParts), parts));
    add(out, kBody);
  }
  add(out, parts > 1 ? " show a part" : " shows the part");
  add(out, "; Esc in it comes back here, Esc here quits.");
  endLine();
  if (parts > kKeyedParts) {
    add(out, "A part after the tenth: ");
    add(out, kKey);
    add(out, "N");
    add(out, kBody);
    add(out, ", the number before it, Enter.");
    endLine();
  }
  while (lines < contentsPartLine(1, parts) - 1) endLine();
  add(out, "~/T");
  endLine();
  for (int part = 1; part <= parts; ++part) {
    if (part <= kKeyedParts) add(out, std::string{'~', '#', static_cast<char>('0' + part % 10)});
    add(out, "~/X{" + partNames[static_cast<std::size_t>(part - 1)] + "}");
    endLine();
  }
  for (int i = 0; i < layout::kWindowRows; ++i) {
    add(out, "~/T");
    endLine();
  }
  return out;
}

BookImages bookImages(const PreparedSource& prepared, std::string_view contentsFileName,
                      const std::optional<std::vector<uint8_t>>& notice) {
  BookImages book;
  const int parts = static_cast<int>(prepared.partLines.size());
  book.names = bookPartNames(contentsFileName, parts);
  // Where each part's text begins, and the end.
  std::vector<std::size_t> starts;
  const std::span<const uint8_t> text = prepared.text;
  uint32_t line = 0;
  for (std::size_t at = 0; starts.size() < prepared.partLines.size(); ++line) {
    if (prepared.partLines[starts.size()] == line) starts.push_back(at);
    while (at < text.size() && text[at] != '\n') ++at;
    if (at == text.size()) break;
    ++at;
  }
  starts.resize(prepared.partLines.size(), text.size());
  starts.push_back(text.size());
  std::vector<std::vector<uint8_t>> descriptions;
  for (int part = 1; part <= parts; ++part) {
    const auto own = text.subspan(starts[part - 1], starts[part] - starts[part - 1]);
    ImageSource image;
    image.text.assign(own.begin(), own.end());
    const std::vector<uint8_t> end = partEnd(part, parts);
    image.text.insert(image.text.end(), end.begin(), end.end());
    image.title = bookPartTitle(prepared.title, part, parts);
    image.notice = notice;
    ImageBuild built = buildImage(std::move(image));
    if (built.bytes.empty()) {
      book.error = "part " + std::to_string(part) + ": " + built.error;
      return book;
    }
    book.parts.push_back({book.names.names[part - 1], std::move(built.bytes)});
    const bool headed = static_cast<std::size_t>(part) <= prepared.partHeadings.size() &&
                        !prepared.partHeadings[part - 1].empty();
    descriptions.push_back(headed ? prepared.partHeadings[part - 1] : firstLineOf(own));
  }
  ImageSource contents;
  contents.text = contentsText(prepared.title, descriptions, book.names.names);
  contents.title = prepared.title;
  contents.notice = notice;
  ImageBuild built = buildImage(std::move(contents));
  if (built.bytes.empty()) {
    book.error = "the contents: " + built.error;
    return book;
  }
  book.contents = std::move(built.bytes);
  return book;
}

}  // namespace tildeshow
