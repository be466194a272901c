/*
 * Draws the built-in icons from nothing but their table entries. The name is hashed to a seed, the
 * seed picks the tile's colour and the noise of its 16 by 16 cells, and the ending of the name
 * chooses between a still PNG and an animated GIF. Both paths share the same colour and shade
 * functions, so a frame and a still picture differ only in how brightness is stored. No state is
 * kept between calls.
 */
#include "installations/icons/builtin_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "installations/icons/gif_writer.h"
#include "util/image/png_encoder.h"

namespace fernwick::installations::icons {
namespace {

constexpr unsigned kStill = 300;

// builtin_icons hands this array out as it stands and nothing sorts it, so a new entry must go in
// at its alphabetical place.
constexpr std::array kIcons = {
    BuiltinIcon{"allay.gif", 150, 150},
    BuiltinIcon{"anvil.png", kStill, kStill},
    BuiltinIcon{"barrier.png", kStill, kStill},
    BuiltinIcon{"bee.gif", 128, 128},
    BuiltinIcon{"block.gif", 569, 512},
    BuiltinIcon{"bookshelf.png", kStill, kStill},
    BuiltinIcon{"campfire.gif", 128, 128},
    BuiltinIcon{"cherry_leaves.png", kStill, kStill},
    BuiltinIcon{"chest.png", kStill, kStill},
    BuiltinIcon{"coal_ore.png", kStill, kStill},
    BuiltinIcon{"cobblestone.png", kStill, kStill},
    BuiltinIcon{"command_block.png", kStill, kStill},
    BuiltinIcon{"copper_block.png", kStill, kStill},
    BuiltinIcon{"crafting_table.png", kStill, kStill},
    BuiltinIcon{"creeper_head.png", kStill, kStill},
    BuiltinIcon{"diamond_block.png", kStill, kStill},
    BuiltinIcon{"dirt.png", kStill, kStill},
    BuiltinIcon{"dragon_head.png", kStill, kStill},
    BuiltinIcon{"emerald_block.png", kStill, kStill},
    BuiltinIcon{"glass.png", kStill, kStill},
    BuiltinIcon{"glowstone.png", kStill, kStill},
    BuiltinIcon{"gold_block.png", kStill, kStill},
    BuiltinIcon{"grass_block.png", kStill, kStill},
    BuiltinIcon{"iron_block.png", kStill, kStill},
    BuiltinIcon{"iron_sword.png", kStill, kStill},
    BuiltinIcon{"lodestone.png", kStill, kStill},
    BuiltinIcon{"magma_block.png", kStill, kStill},
    BuiltinIcon{"minecraft.png", 512, 512},
    BuiltinIcon{"netherrack.png", kStill, kStill},
    BuiltinIcon{"oak_leaves.png", kStill, kStill},
    BuiltinIcon{"oak_log.png", kStill, kStill},
    BuiltinIcon{"packed_ice.png", kStill, kStill},
    BuiltinIcon{"parrot.gif", 128, 128},
    BuiltinIcon{"piglin.gif", 128, 127},
    BuiltinIcon{"piglin_head.png", kStill, kStill},
    BuiltinIcon{"pufferfish.png", kStill, kStill},
    BuiltinIcon{"redstone_block.png", kStill, kStill},
    BuiltinIcon{"skeleton_skull.png", kStill, kStill},
    BuiltinIcon{"slime_block.png", kStill, kStill},
    BuiltinIcon{"snow_block.png", kStill, kStill},
    BuiltinIcon{"squid.gif", 87, 90},
    BuiltinIcon{"stone.png", kStill, kStill},
    BuiltinIcon{"strider.gif", 105, 120},
    BuiltinIcon{"stripped_bamboo_block.png", kStill, kStill},
    BuiltinIcon{"target.png", kStill, kStill},
    BuiltinIcon{"tnt.png", kStill, kStill},
    BuiltinIcon{"warden.gif", 55, 55},
};

constexpr unsigned kGrid = 16;   // tiles are 16 by 16 cells, scaled to the picture
constexpr unsigned kFrames = 4;  // frames of an animation
// One shade per palette entry: 256 fills the GIF palette exactly, and the highest index, 255,
// still fits the byte that holds a pixel.
constexpr unsigned kShades = 256;

// The shifts with xor and the multiplications by odd numbers can each be undone, so two different
// inputs never give the same result. The mixing matters because callers take a remainder, which
// would otherwise show the pattern of the input.
std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

std::uint32_t name_seed(std::string_view name) {
  // FNV-1a over the bytes. The cast keeps a char above 0x7F from being sign-extended, which would
  // make the seed depend on the platform's char type.
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return mix(h);
}

struct Rgb {
  double r, g, b;
};

// The tile's own colour: a hue from its name at a fixed saturation and lightness.
Rgb base_colour(std::uint32_t seed) {
  // For seed % 360 = 90 the hue is 1.5, x is 0.55 * (1 - 0.5) = 0.275 and sector 1 gives (0.275,
  // 0.55, 0); adding m makes it (0.475, 0.75, 0.2).
  const double hue = (seed % 360) / 60.0;
  const double c = 0.55, x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1)), m = 0.2;
  const std::array<Rgb, 6> sectors = {Rgb{c, x, 0}, Rgb{x, c, 0}, Rgb{0, c, x},
                                      Rgb{0, x, c}, Rgb{x, 0, c}, Rgb{c, 0, x}};
  const Rgb s = sectors[static_cast<unsigned>(hue) % 6];
  return {s.r + m, s.g + m, s.b + m};
}

// Brightness 0..1 of one cell: noise, a darker frame and a lit upper-left edge.
double cell_shade(std::uint32_t seed, unsigned cx, unsigned cy, unsigned frame) {
  // The frame number is part of the hash, so the noise changes from frame to frame while the edges
  // below stay put.
  const double noise =
      (mix(seed ^ (cx * 73856093u) ^ (cy * 19349663u) ^ (frame * 83492791u)) % 1000) / 1000.0;
  double shade = 0.55 + 0.3 * noise;
  if (cx == 0 || cy == 0) shade += 0.15;
  // The lower and right edges end between 0.30 and 0.60, inner cells between 0.55 and 0.85. A
  // corner cell on both a lit and a dark edge gets both changes.
  if (cx == kGrid - 1 || cy == kGrid - 1) shade -= 0.25;
  return std::clamp(shade, 0.0, 1.0);
}

unsigned cell_of(unsigned pixel, unsigned size) {
  // Multiplying before dividing keeps the cells even when the size is no multiple of 16: at 300
  // pixels, pixel 18 gives 288 / 300 = 0 and pixel 19 gives 304 / 300 = 1.
  return std::min(kGrid - 1, pixel * kGrid / size);
}

std::string draw_png(const BuiltinIcon& icon, std::uint32_t seed) {
  const Rgb base = base_colour(seed);
  util::image::RgbaImage pixels{icon.width, icon.height, {}};
  pixels.rgba.resize(std::size_t{icon.width} * icon.height * 4);
  for (unsigned y = 0; y < icon.height; ++y) {
    for (unsigned x = 0; x < icon.width; ++x) {
      // Doubled so that a shade of 0.5 is the base colour itself, with room to go lighter. The
      // products can then pass 255, and the min below keeps the cast to a byte in range.
      const double shade = 2 * cell_shade(seed, cell_of(x, icon.width), cell_of(y, icon.height), 0);
      std::uint8_t* p = &pixels.rgba[(std::size_t{y} * icon.width + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::min(255.0, base.r * shade * 255));
      p[1] = static_cast<std::uint8_t>(std::min(255.0, base.g * shade * 255));
      p[2] = static_cast<std::uint8_t>(std::min(255.0, base.b * shade * 255));
      p[3] = 255;
    }
  }
  return util::image::encode_png(pixels);
}

std::string draw_gif(const BuiltinIcon& icon, std::uint32_t seed) {
  const Rgb base = base_colour(seed);
  GifAnimation gif;
  gif.width = icon.width;
  gif.height = icon.height;
  for (unsigned i = 0; i < kShades; ++i) {
    // Runs from 0 to 2, the range draw_png uses, so the index stored below finds its colour: shade
    // 0.7 becomes index 178, whose entry has brightness 2 * 178 / 255, about 1.4.
    const double shade = 2.0 * i / (kShades - 1);
    gif.palette[i * 3] = static_cast<std::uint8_t>(std::min(255.0, base.r * shade * 255));
    gif.palette[i * 3 + 1] = static_cast<std::uint8_t>(std::min(255.0, base.g * shade * 255));
    gif.palette[i * 3 + 2] = static_cast<std::uint8_t>(std::min(255.0, base.b * shade * 255));
  }
  for (unsigned f = 0; f < kFrames; ++f) {
    GifFrame frame;
    // encode_gif does not check the length against the picture size, so each frame must hold
    // exactly width * height indices.
    frame.indices.resize(std::size_t{icon.width} * icon.height);
    for (unsigned y = 0; y < icon.height; ++y) {
      for (unsigned x = 0; x < icon.width; ++x) {
        const double shade = cell_shade(seed, cell_of(x, icon.width), cell_of(y, icon.height), f);
        frame.indices[std::size_t{y} * icon.width + x] =
            static_cast<std::uint8_t>(shade * (kShades - 1));
      }
    }
    gif.frames.push_back(std::move(frame));
  }
  return encode_gif(gif);
}

}  // namespace

std::span<const BuiltinIcon> builtin_icons() { return kIcons; }

std::string draw_builtin_icon(const BuiltinIcon& icon) {
  const std::uint32_t seed = name_seed(icon.name);
  // The seed covers the whole file name, ending included, so renaming an icon changes its picture.
  return icon.name.ends_with(".gif") ? draw_gif(icon, seed) : draw_png(icon, seed);
}

}  // namespace fernwick::installations::icons
