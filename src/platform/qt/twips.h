#pragma once
// Window coordinates: 15 twips are one pixel.

namespace tablora::platform::qt {

inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest (halves away from zero).
constexpr int twipsToPixels(int twips) {
    return twips >= 0 ? (twips * 2 + kTwipsPerPixel) / (2 * kTwipsPerPixel)
                      : -((-twips * 2 + kTwipsPerPixel) / (2 * kTwipsPerPixel));
}
constexpr int pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

} // namespace tablora::platform::qt
