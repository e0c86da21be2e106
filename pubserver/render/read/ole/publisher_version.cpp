#include "publisher_version.h"

#include "byte_reader.h"

namespace pubserver {

PublisherVersion publisher_version(const std::vector<unsigned char>& contents, bool text_in_contents) {
  const ByteReader in(contents);
  // Every version from 2.0 opens the stream with E8 AC, then 22 00 up to 2000 (whose chunk
  // table's offset is at 0x16) and 2C 00 from 2002 (whose trailer's offset is at 0x1a).
  if (!in.has(0, 4) || in.word(0) != 0xace8) return PublisherVersion::unknown;
  if (in.word(2) == 0x002c) return in.has(0, 0x1e) ? PublisherVersion::v2002_on : PublisherVersion::unknown;
  if (in.word(2) != 0x0022 || !in.has(0, 0x1a)) return PublisherVersion::unknown;
  if (in.word(4) == 0x00c8) return PublisherVersion::v2_0;
  if (text_in_contents) return PublisherVersion::v3_0_to_97;
  // Publisher 98 and 2000 write the same version word; the size Publisher 98 gives in the
  // stream's header (0x268; 2000 writes 0x2CD) is what tells them apart in every document
  // of both we have.
  return in.word(0x0c) == 0x0268 ? PublisherVersion::v98 : PublisherVersion::v2000;
}

}  // namespace pubserver
