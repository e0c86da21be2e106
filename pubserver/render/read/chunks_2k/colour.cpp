/*
 * Turns stored colour numbers and colour words into red, green and blue fractions from 0 to 1. A
 * word's top byte chooses between a lookup in the fixed table and three literal bytes, and both
 * ways end in the same division by 255.
 */
#include "colour.h"

#include <array>

namespace pubserver {

namespace {

struct Rgb8 {
  uint8_t red, green, blue;
};

// Publisher's fixed colours, by number.
constexpr std::array<Rgb8, 0x38> fixed_colours{{
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {0, 255, 255},   {255, 0, 255},   {128, 128, 128}, {192, 192, 192}, {128, 0, 0},     {0, 128, 0},
    {0, 0, 128},     {128, 128, 0},   {0, 128, 128},   {128, 0, 128},   {255, 153, 51},  {51, 0, 51},
    {0, 0, 153},     {0, 153, 0},     {153, 153, 0},   {204, 102, 0},   {153, 0, 0},     {204, 153, 204},
    {102, 102, 255}, {102, 255, 102}, {255, 255, 153}, {255, 204, 153}, {255, 102, 102}, {255, 153, 0},
    {0, 102, 255},   {255, 204, 0},   {153, 0, 51},    {102, 51, 0},    {66, 66, 66},    {255, 153, 102},
    {153, 51, 0},    {255, 102, 0},   {51, 51, 0},     {153, 204, 0},   {255, 255, 153}, {0, 51, 0},
    {51, 153, 102},  {204, 255, 204}, {0, 51, 102},    {51, 204, 204},  {204, 255, 255}, {51, 102, 255},
    {0, 204, 255},   {153, 204, 255}, {51, 51, 153},   {102, 102, 153}, {153, 51, 102},  {204, 153, 255},
    {51, 51, 51},    {150, 150, 150},
}};

Rgb from_bytes(uint8_t red, uint8_t green, uint8_t blue) { return {red / 255.0, green / 255.0, blue / 255.0}; }

}  // namespace

// Numbers from 0x38 (56) up are past the table and give nothing.
std::optional<Rgb> fixed_colour(uint8_t index) {
  if (index >= fixed_colours.size()) return std::nullopt;
  const Rgb8& c = fixed_colours[index];
  return from_bytes(c.red, c.green, c.blue);
}

// Red is the lowest byte: 0x203399FF gives 255, 153, 51, so 1.0, 0.6, 0.2. With 0x00 or 0x80 on
// top only the lowest byte counts: 0x80000010 is fixed colour 16, also 255, 153, 51.
std::optional<Rgb> colour_reference(uint32_t reference) {
  switch (reference >> 24) {
    case 0x00:
    case 0x80:
      return fixed_colour(static_cast<uint8_t>(reference & 0xff));
    case 0x20:
    case 0x90:
      return from_bytes(reference & 0xff, (reference >> 8) & 0xff, (reference >> 16) & 0xff);
    default:
      return std::nullopt;
  }
}

}  // namespace pubserver
