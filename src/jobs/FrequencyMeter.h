#pragma once
// The frequency meter's scale, shared by the drive window's meter and the
// trend's frequency channel: full scale (20000) is the maximum frequency F03.
// Item 9 is in 0.01 Hz; F03 is stored with the decimals of its configuration
// row (one when no configuration is at hand), so it is brought to hertz first.

namespace vantel {

// Item 9 (low 16 bits) against F03's stored value; 0 when either is 0.
inline long long FrequencyMeterValue(int item9, int f03, int f03Decimals = 1) {
    if (item9 == 0 || f03 == 0) return 0;
    long long scale = 1;
    for (int i = 0; i < f03Decimals; ++i) scale *= 10;
    return static_cast<long long>(item9) * 200 * scale / f03;
}

}  // namespace vantel
