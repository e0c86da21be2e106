// Hyperlink objects as Office stores them, made by hand: where each kind leads, and that a cut
// or lying one leads nowhere instead of being read past its end.
#include "render/read/escher_2002/hyperlink_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

// Builder puts together the bytes of a hyperlink object part by part, and read() hands them to
// read_hyperlink_object with their full length as the limit. One test checks the address and the
// place that sound objects give, the other that wrong, lying or shortened ones give no link or an
// unharmed target. The class ids here are in stored byte order, and the first two differ in their
// first byte alone.
const Bytes standard_hyperlink = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Bytes url_moniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                           0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Bytes file_moniker = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Nothing checks the parts against the flags: the caller appends what the flags announce, in the
// order display name, frame name, moniker, location. The constructor writes the 24 bytes that come
// before them.
class Builder {
 public:
  explicit Builder(uint32_t flags) {
    add(standard_hyperlink);
    put32(2);
    put32(flags);
  }
  Builder& add(const Bytes& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Builder& put16(uint16_t value) {
    out_.push_back(static_cast<unsigned char>(value));
    out_.push_back(static_cast<unsigned char>(value >> 8));
    return *this;
  }
  // The low half goes first, which keeps the whole value little-endian.
  Builder& put32(uint32_t value) {
    put16(static_cast<uint16_t>(value));
    return put16(static_cast<uint16_t>(value >> 16));
  }
  // A count of units with the NUL, then the units.
  Builder& counted(const std::u16string& text) {
    put32(static_cast<uint32_t>(text.size() + 1));
    return units(text);
  }
  Builder& units(const std::u16string& text) {
    for (const char16_t unit : text) put16(unit);
    return put16(0);
  }
  Builder& url(const std::u16string& text, std::size_t trailer = 24) {
    add(url_moniker);
    put32(static_cast<uint32_t>(2 * (text.size() + 1) + trailer));
    units(text);
    out_.insert(out_.end(), trailer, 0x33);
    return *this;
  }
  Bytes bytes() const { return out_; }

 private:
  Bytes out_;
};

std::optional<Hyperlink> read(const Bytes& bytes) {
  const ByteReader in(bytes);
  return read_hyperlink_object(in, 0, bytes.size());
}

// Flags can be combined. With as_string the moniker is a counted string and has no class id in
// front.
constexpr uint32_t moniker = 0x01, absolute = 0x02, location = 0x08, display_name = 0x10, frame_name = 0x80,
                   as_string = 0x100;

TEST(HyperlinkObject, EachKindLeadsWhereTheFileSays) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string uri;
    std::string location;
  };
  const Case cases[] = {
      {"a URL, with the serial GUID after it", Builder(moniker | absolute).url(u"https://getbootstrap.com/").bytes(),
       "https://getbootstrap.com/", ""},
      {"a URL as it is held, query and all",
       Builder(moniker | absolute).url(u"https://x.org/?a=1&b=it's \u00e9", 0).bytes(),
       "https://x.org/?a=1&b=it's \u00e9", ""},
      {"an e-mail address", Builder(moniker | absolute).url(u"mailto:ivan@example.org").bytes(),
       "mailto:ivan@example.org", ""},
      {"a display name and a frame before the URL",
       Builder(moniker | absolute | display_name | frame_name).counted(u"Our site").counted(u"_blank").url(u"http://a.b/").bytes(),
       "http://a.b/", ""},
      {"a moniker kept as a string", Builder(moniker | as_string).counted(u"http://c.d/e").bytes(), "http://c.d/e", ""},
      {"a URL and a place in it", Builder(moniker | absolute | location).url(u"http://e.f/g").counted(u"part2").bytes(),
       "http://e.f/g#part2", "part2"},
      {"a place in this document alone", Builder(location).counted(u"Page 3").bytes(), "", "Page 3"},
      {"a file", Builder(moniker).add(file_moniker).put16(0).put32(10).add({'r', 'e', 'p', 'o', 'r', 't', '.', 'p', 'd', 'f'}).put16(0xffff).put16(0xdead).add(Bytes(16, 0)).put32(0).bytes(),
       "report.pdf", ""},
  };
  for (const Case& c : cases) {
    const auto link = read(c.bytes);
    ASSERT_TRUE(link) << c.name;
    // uri() joins target and place with "#", while location keeps the bare place. A place without
    // a target gives an empty uri, yet still counts as a link.
    EXPECT_EQ(link->uri(), c.uri) << c.name;
    EXPECT_EQ(link->location, c.location) << c.name;
  }
}

TEST(HyperlinkObject, WhatLeadsNowhereOrLiesIsNoLink) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes foreign = Builder(moniker).url(u"http://a/").bytes();
  // One flipped bit in the class id is enough to make the object foreign, though all that follows
  // is sound.
  foreign[0] ^= 1;
  Bytes other_moniker = Builder(moniker).bytes();
  other_moniker.insert(other_moniker.end(), 16, 0x77);
  // The count 0x7fffffff stands for 0xfffffffe bytes; added to the offset 28 in 32 bits, that
  // would wrap round to 26 and seem to fit. The 4000 bytes are a plain overrun, with nothing
  // behind the length.
  const Case cases[] = {
      {"empty", {}},
      {"another class", foreign},
      {"no flags at all", Builder(0).bytes()},
      {"an empty URL", Builder(moniker).url(u"").bytes()},
      {"a moniker of another kind", other_moniker},
      {"a display name longer than the object", Builder(display_name).put32(0x7fffffff).bytes()},
      {"a URL longer than the object", Builder(moniker).add(url_moniker).put32(4000).bytes()},
  };
  for (const Case& c : cases) EXPECT_FALSE(read(c.bytes)) << c.name;
  // Every cut of a sound object reads safely: whole or nothing.
  const Bytes whole = Builder(moniker | display_name | location).counted(u"name").url(u"http://a/b").counted(u"here").bytes();
  // The object has 118 bytes and its last 14 hold the location, so a cut there may still give a
  // link. What must not come out is a shortened target.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    if (const auto link = read(cut)) {
      EXPECT_EQ(link->target, "http://a/b");
    }
  }
}

}  // namespace
}  // namespace pubserver
