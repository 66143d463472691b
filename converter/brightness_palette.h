// The 256-colour palette in brightness order, so that the image-filter demos, which compute
// differences, sums and magnitudes of palette indices, show what the same filter shows on
// the picture's brightness: index i holds a colour whose brightness is close to i.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace converter {

// How many colours the quantiser chooses for a picture: the other 64 indices are the room
// that lets each colour sit near the index of its brightness, and they hold colours between
// their neighbours that the pixels may use too. With 192, gradmag1's edge screen of real
// photographs follows their brightness edges (Pearson 0.70 to 0.91) for about 1 dB of the
// first screen's PSNR (docs/performance.md).
constexpr int kPictureColours = 192;

// A colour's brightness: Rec. 601 luma, 299 R + 587 G + 114 B (0 to 255000). It is the
// brightness video and JPEG keep for a colour picture, computed on the stored values, as a
// grey picture's index would be.
inline int luma(const uint8_t* rgb) { return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]; }

// A channel as the 6-bit DAC shows it: its top six bits v, seen as (v << 2) | (v >> 4).
uint8_t dac_exact(int value);

// colours: n distinct colours (red, green, blue each, n <= 256), each a DAC-exact value;
// weights: how many pixels each stands for. Places them at increasing indices in brightness
// order (equal brightness: lower red first, then green, then blue), each as near the index
// equal to its brightness as the order allows (least weighted squared distance), and fills
// the indices left over with colours between their neighbours, brightness equal to the index
// where the DAC allows. slot[j] is where colour j went.
std::array<uint8_t, 768> brightness_palette(const std::vector<uint8_t>& colours,
                                            const std::vector<uint64_t>& weights,
                                            std::vector<int>* slot);

}  // namespace converter
