// The decibel tapers of the numeric parameters' cubic and fader units.
#include "core/XTapers.h"

#include <cmath>

float DbCube(float x) {
    const float c = x * x * x;
    // The logarithm of 0 is minus infinity, so the floor is answered first.
    if (c == 0.0f) return -96.0f;
    return 20.0f * std::log10(c);
}

float InverseDbCube(float db) {
    if (db <= -96.0f) return 0.0f;
    // Decibels become a gain, then roughly its cube root; 0.333 makes the round trip close, not
    // exact.
    return std::pow(std::pow(10.0f, db * 0.05f), 0.333f);
}

float FaderPosToDb(float pos) {
    // b is the distance from the top: position 76 gives 24, and 10 - 24 * 20 / 48 is 0 dB.
    const float b = 100.0f - pos;
    if (b <= 0.0f) return 10.0f;
    if (b < 48.0f) return 10.0f - b * 20.0f / 48.0f;
    if (b < 84.0f) return -10.0f - (b - 48.0f) * 30.0f / 36.0f;
    if (b < 96.0f) return -40.0f - (b - 84.0f) * 20.0f / 12.0f;
    if (b < 100.0f) return -60.0f - (b - 96.0f) * 9.0f;
    return -96.0f;
}

float FaderDbToPos(float db) {
    if (db >= 10.0f) return 100.0f;
    // Inverts the top segment, 48 positions for 20 dB: 0 dB gives 100 - 24 = 76.
    if (db > -10.0f) return 100.0f + (db - 10.0f) * 2.4f;
    if (db > -40.0f) return 100.0f - (48.0f - (db + 10.0f) * 1.2f);
    if (db > -60.0f) return 100.0f - (84.0f - (db + 40.0f) * 0.6f);
    if (db > -96.0f) return 100.0f - (96.0f - (db + 60.0f) / 9.0f);
    return 0.0f;
}
