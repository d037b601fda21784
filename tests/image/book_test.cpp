// The rules every front end shares about a book: its parts' names and
// titles, which command names a part of the same book, and the list of
// images one file carries.

#include "image/book.h"

#include <gtest/gtest.h>

#include <map>

#include "image/native_trailer.h"
#include "image_fixture.h"

namespace tildeshow::test {
namespace {

std::vector<uint8_t> tail(const std::string& text) {
  return bytesOf(text);
}

DocumentImage imageTitled(const std::vector<uint8_t>& title) {
  ImageSource source;
  source.text = textOf(3, 60);
  source.title = title;
  return *DocumentImage::read(buildImage(source).bytes).image;
}

TEST(Book, PartNamesAreDosNamesMadeFromTheContentsName) {
  struct Case {
    std::string contents;
    int parts;
    std::string first, last;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"NEWS.EXE", 7, "NEWS1.EXE", "NEWS7.EXE", false},
      {"news.exe", 12, "news1.exe", "news12.exe", false},
      // The stem makes room for the largest number: 8 characters in all.
      {"CHANGELOG.EXE", 12, "CHANGE1.EXE", "CHANGE12.EXE", true},
      {"openssl-news.exe", 250, "opens1.exe", "opens250.exe", true},
      // Only what DOS names take; an extension DOS does not run is .exe.
      {"my notes.txt", 2, "mynotes1.exe", "mynotes2.exe", true},
      {"READ.COM", 2, "READ1.COM", "READ2.COM", false},
      {"\xC3\xBC.exe", 2, "BOOK1.exe", "BOOK2.exe", true},
      {"notes", 3, "notes1.exe", "notes3.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const BookPartNames names = bookPartNames(c.contents, c.parts);
    ASSERT_EQ(names.names.size(), static_cast<std::size_t>(c.parts));
    EXPECT_EQ(names.names.front(), c.first);
    EXPECT_EQ(names.names.back(), c.last);
    EXPECT_EQ(names.cut, c.cut);
    for (const std::string& name : names.names) EXPECT_TRUE(isDosFileName(name)) << name;
  }
  for (const std::string name : {"", "A", ".EXE", "NINECHARS.EXE", "A.EXEC", "A B.EXE", "A..EXE",
                                 "A/B.EXE", "C:A.EXE", "A.", "A.E~E"})
    EXPECT_FALSE(isDosFileName(name)) << name;
}

TEST(Book, APartIsKnownByItsTitleAsThePartOfItsContentsTitle) {
  const DocumentImage contents = imageTitled(bytesOf("Release notes"));
  struct Case {
    std::string title;
    std::optional<PartNumber> part;
  };
  const std::vector<Case> cases = {
      {"Release notes (part 3 of 7)", PartNumber{3, 7}},
      {"Release notes (part 7 of 7)", PartNumber{7, 7}},
      {"Release notes (part 8 of 7)", std::nullopt},
      {"Release notes (part 0 of 7)", std::nullopt},
      {"Release notes (part 03 of 7)", std::nullopt},
      {"Other notes (part 3 of 7)", std::nullopt},
      {"Release notes", std::nullopt},
      {"Release notes (part 3 of 7) ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto part = bookPartOf(imageTitled(bytesOf(c.title)), contents);
    ASSERT_EQ(part.has_value(), c.part.has_value());
    if (part) {
      EXPECT_EQ(part->part, c.part->part);
      EXPECT_EQ(part->parts, c.part->parts);
    }
  }
  // A title as long as the bar keeps the number whole and is still known.
  const std::vector<uint8_t> longTitle(80, 'T');
  const std::vector<uint8_t> partTitle = bookPartTitle(longTitle, 12, 250);
  EXPECT_EQ(partTitle.size(), 80u);
  EXPECT_EQ(std::string(partTitle.end() - 17, partTitle.end()), " (part 12 of 250)");
  EXPECT_TRUE(bookPartOf(imageTitled(partTitle), imageTitled(longTitle)).has_value());
}

TEST(Book, OnlyACommandThatIsAPartsNameAloneShowsTheFoundPart) {
  const DocumentImage contents = imageTitled(bytesOf("Notes"));
  std::map<std::string, std::vector<uint8_t>> files = {
      {"NOTES2.EXE", imageTitled(bookPartTitle(bytesOf("Notes"), 2, 3)).fileBytes()},
      {"OTHER2.EXE", imageTitled(bookPartTitle(bytesOf("Other"), 2, 3)).fileBytes()},
      {"TEXT.EXE", bytesOf("not an image")},
  };
  int reads = 0;
  const BookParts parts(contents,
                        [&](std::string_view name) -> std::optional<std::vector<uint8_t>> {
                          ++reads;
                          const auto found = files.find(std::string(name));
                          if (found == files.end()) return std::nullopt;
                          return found->second;
                        });
  EXPECT_TRUE(parts.partNamedBy(tail("/C NOTES2.EXE")).has_value());
  for (const std::string command : {"/C OTHER2.EXE", "/C TEXT.EXE", "/C NOTES9.EXE"})
    EXPECT_FALSE(parts.partNamedBy(tail(command)).has_value()) << command;
  // None of these is looked for: a part is named by its name alone.
  reads = 0;
  for (const std::string command : {"/C NOTES2.EXE /X", "/C  NOTES2.EXE", "NOTES2.EXE",
                                    "/C ..\\NOTES2.EXE", "/C dir", "/C NOTES2.EXE\r"})
    EXPECT_FALSE(parts.partNamedBy(tail(command)).has_value()) << command;
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(BookParts().partNamedBy(tail("/C NOTES2.EXE")).has_value());

  // Shown one level deep: a part's own command naming a part is ordinary.
  int shown = 0;
  bool nestedShown = true;
  PartsInPlace* self = nullptr;
  PartsInPlace inPlace(parts, [&](const DocumentImage&) {
    ++shown;
    nestedShown = self->show(tail("/C NOTES2.EXE"));
  });
  self = &inPlace;
  EXPECT_TRUE(inPlace.show(tail("/C NOTES2.EXE")));
  EXPECT_FALSE(inPlace.show(tail("/C OTHER2.EXE")));
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(nestedShown);
}

TEST(Book, AListOfImagesReadsBackAndItsBoundsHold) {
  const std::vector<NamedImage> images = {
      {"NOTES.EXE", build(textOf(3, 60), "Notes").bytes},
      {"NOTES1.EXE", build(textOf(900, 56000), "Notes (part 1 of 2)").bytes},
      {"NOTES2.EXE", build(textOf(5, 300), "Notes (part 2 of 2)").bytes},
  };
  std::vector<uint8_t> file = bytesOf("a program before the list");
  const std::vector<uint8_t> list = imageList(images);
  file.insert(file.end(), list.begin(), list.end());
  const auto back = imagesOfList(file);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), images.size());
  for (std::size_t k = 0; k < images.size(); ++k) {
    EXPECT_EQ((*back)[k].name, images[k].name);
    EXPECT_EQ((*back)[k].bytes, images[k].bytes);
  }
  EXPECT_EQ(imageListBytes(std::span(file).last(kBookTrailerBytes + 3 * kBookEntryBytes)),
            list.size());
  // The file's own carried-image rule takes it as the contents and its parts.
  const CarriedImage carried = carriedImage(std::span(file).first(64), file, file.size());
  EXPECT_EQ(carried.error, "");
  EXPECT_EQ(carried.image, images[0].bytes);
  EXPECT_EQ(carried.parts.size(), 2u);

  const auto broken = [&](std::size_t at, uint8_t value) {
    std::vector<uint8_t> copy = file;
    copy[copy.size() - at] = value;
    return copy;
  };
  // The count: none, or more than a book holds.
  EXPECT_FALSE(imagesOfList(broken(kBookTrailerBytes, 0)).has_value());
  EXPECT_FALSE(imagesOfList(broken(kBookTrailerBytes - 1, 0x01)).has_value());
  // An image longer than the file, or than an image can be.
  const std::size_t firstLength = kBookTrailerBytes + 3 * kBookEntryBytes;
  EXPECT_FALSE(imagesOfList(broken(firstLength - 2, 0x01)).has_value());
  EXPECT_FALSE(imagesOfList(std::span(file).last(list.size() - 1)).has_value());
  EXPECT_EQ(carriedImage(std::span(file).first(64), broken(firstLength - 2, 0x01), file.size())
                .error.find("the list of images"),
            0u);
}

}  // namespace
}  // namespace tildeshow::test
