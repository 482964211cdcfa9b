/*
 * Turns a function code's 16-bit word into text and turns text back into a word. DecodeRaw reads
 * the word by data type: plain, signed, or a 10- or 14-bit decimal mantissa with a two-bit
 * exponent. FormatValueImpl then applies the scale and a display format, or looks the word up in a
 * value-text list that a TTextListFn supplies. ToEditValue and ToRawValue convert between the word
 * and the change dialog's integer, which counts hundredths for mantissa types, and FormatInMode
 * and ParseInMode carry that integer to and from the entry's text. ValueFromText chains parsing,
 * the inverse display format, ToRawValue and a reformat through FormatValueWith, so it refuses
 * text the word cannot show exactly.
 */
#include "model/ValueCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "model/CommaText.h"
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"

namespace vantel {

namespace {

// A mantissa in the low mantissaBits bits (at most maxMantissa) with a
// two-bit decimal exponent above it (x 0.01, 0.1, 1, 10); a value below the
// smallest one the exponent can show (floor[e]) is raised to it.
double DecodeMantissa(unsigned w, unsigned mantissaBits, unsigned maxMantissa, const double (&floor)[4]) {
    // The multiplier of exponent e; floor[0] is never applied, since the floor is only used for e
    // above 0.
    static const double kMul[4] = {0.01, 0.1, 1.0, 10.0};
    // A mantissa above maxMantissa reads as maxMantissa, so the 10-bit field of types 3 and 4
    // never yields more than 999 though it could hold 1023.
    const unsigned m = std::min(w & ((1u << mantissaBits) - 1u), maxMantissa);
    const unsigned e = (w >> mantissaBits) & 3u;
    double x = m * kMul[e];
    // Example: for type 3 with e = 1 and m = 50, x is 5.0, which is below floor[1] = 10, so 10.0
    // is returned.
    if (e > 0 && x < floor[e]) x = floor[e];
    return x;
}

}  // namespace

bool IsSignedMonitorItem(int item) {
    static constexpr int kSigned[] = {6, 7, 8, 10, 33, 34, 36};
    return std::find(std::begin(kSigned), std::end(kSigned), item) != std::end(kSigned);
}

int MonitorItemValue(int item, int stored) {
    // Example: a stored 65535 gives -1 for item 7 and 65535 for item 9, and a stored -1 from a
    // sign-extending station gives 65535 for an unsigned item.
    return IsSignedMonitorItem(item) ? SignExtend16(stored) : (stored & 0xFFFF);
}

double DecodeRaw(std::int64_t raw, int dataType) {
    // Only the low 16 bits count, so a sign-extended raw such as -1 reads as 0xFFFF.
    const unsigned w = static_cast<unsigned>(static_cast<std::uint64_t>(raw) & 0xFFFFu);
    switch (dataType) {
    case 1:
        // Two's complement: 0xFFFF gives -1 and 0x7FFF gives 32767.
        return static_cast<double>(SignExtend16(static_cast<int>(w)));
    case 3:
    case 4: {
        // Three digits.
        static const double kFloor[4] = {0.0, 10.0, 100.0, 1000.0};
        // Types 3 and 4 share one layout: the mantissa is in bits 0..9 and the exponent in bits
        // 10..11. Only type 4 reads bit 15 as a sign; type 3 keeps its pattern in bits 12..15.
        // Example: type 4 with w = 0x8000 | 2 << 10 | 345 gives -345.0.
        const double x = DecodeMantissa(w, 10, 999u, kFloor);
        return dataType == 4 && (w & 0x8000u) ? -x : x;
    }
    case 5: {
        // Four digits.
        static const double kFloor[4] = {0.0, 100.0, 1000.0, 10000.0};
        // Type 5 is unsigned, with its mantissa in bits 0..13 and its exponent in bits 14..15. For
        // example, 2 << 14 | 1234 gives 1234.0.
        return DecodeMantissa(w, 14, 9999u, kFloor);
    }
    default:  // 0, 2 and anything unknown: the word as it is
        return static_cast<double>(w);
    }
}

std::string FormatFixed(double x, int decimals) {
    // Nudge exact halves (and their binary near-misses) away from zero, so
    // that 0.5 shows as 1 and 1.005 as 1.01, as people read them.
    static const double kPow[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double p = kPow[std::clamp(decimals, 0, 4)];
    // std::round already takes exact halves away from zero; the relative nudge lifts products that
    // fall a binary fraction short of .5 over the half.
    double r = std::round(x * p * (1.0 + 1e-12)) / p;
    // -0.0 compares equal to 0.0, so -0.004 at two decimals, which rounds to -0.0, is printed as
    // +0.0.
    if (r == 0.0) r = 0.0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    return buf;
}

namespace {

// Decimals by the exponent bits of the raw word: 2, 1, 0, 0.
int ExponentDecimals(unsigned bits) {
    // Exponent 0 (x 0.01) needs two decimals, exponent 1 (x 0.1) needs one, and exponents 2 and 3
    // need none.
    static const int kDec[4] = {2, 1, 0, 0};
    return kDec[bits & 3u];
}

template <class ListFn>
std::string FormatValueImpl(std::int64_t raw, int dataType, bool rangeMode, int scale,
                            int dispFormat, ListFn&& list) {
    // In list formats raw is an index into the entries, not a decoded word. A missing list or an
    // index outside it gives "Err".
    if (dispFormat >= 11 && dispFormat <= 1010) {
        // At the ends of a setting range, formats 13..1010 show the limit as a plain decimal,
        // while formats 11 and 12 still show their entry.
        if (rangeMode && dispFormat >= 13) return std::to_string(raw);
        const std::vector<std::string>* items = list(dispFormat);
        if (items && raw >= 0 && raw < static_cast<std::int64_t>(items->size()))
            return (*items)[static_cast<std::size_t>(raw)];
        return "Err";
    }
    // Only formats 8..10 read exponent or pattern bits from w; the other formats use the decoded,
    // scaled x.
    const unsigned w = static_cast<unsigned>(static_cast<std::uint64_t>(raw) & 0xFFFFu);
    const double x = DecodeRaw(raw, dataType) * scale;
    switch (dispFormat) {
    case 0: return FormatFixed(x, 0);
    // Formats 1..4 divide by 10^k and show k decimals. For example, raw 600 with scale 1 under
    // format 1 shows "60.0".
    case 1: return FormatFixed(x / 10.0, 1);
    case 2: return FormatFixed(x / 100.0, 2);
    case 3: return FormatFixed(x / 1000.0, 3);
    case 4: return FormatFixed(x / 10000.0, 4);
    case 5:
    case 6: {
        // Hexadecimal of the rounded number; a negative one as its 32-bit
        // two's complement, as an integer format would print it.
        const long long v = std::llround(x);
        char buf[32];
        // Example: x = 300.4 rounds to 300 and shows "12C".
        std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
        return buf;
    }
    case 8: {
        static const char* const kPrefix[16] = {"F1:", "F2:", "F3:", "F4:", "", "", "", "",
                                                "R1:", "R2:", "R3:", "R4:", "", "", "", ""};
        // Bits 12..15 pick the pattern prefix and bits 10..11 pick the decimals. Example: w = 8 <<
        // 12 | 1 << 10 | 250 under type 3 decodes to 25.0 and shows "R1:25.0". Codes 4..7 and
        // 12..15 give no prefix.
        return std::string(kPrefix[(w >> 12) & 15u]) + FormatFixed(x, ExponentDecimals(w >> 10));
    }
    case 9: return FormatFixed(x, ExponentDecimals(w >> 10));
    // Format 10 takes the decimals from bits 14..15, where type 5 keeps its exponent.
    case 10: return FormatFixed(x, ExponentDecimals(w >> 14));
    default:  // 7, above 1010, negative
        return std::string();
    }
}

}  // namespace

std::vector<std::string> SplitTextList(const TKorvanSerFile* ser, int n) {
    // Without a series file the list is empty, so FormatValue shows "Err" for every list value.
    if (!ser) return {};
    return SplitCommaText(ser->ShowChgText(n));
}

std::string FormatValueWith(std::int64_t raw, int dataType, bool rangeMode, int scale, int dispFormat,
                            const TTextListFn& lists) {
    // An empty std::function counts as having no lists, which FormatValueImpl turns into "Err".
    return FormatValueImpl(raw, dataType, rangeMode, scale, dispFormat,
                           [&](int n) -> const std::vector<std::string>* { return lists ? lists(n) : nullptr; });
}

std::string FormatValue(std::int64_t raw, int dataType, bool rangeMode, int scale, int dispFormat,
                        const TKorvanSerFile* ser) {
    // items lives until FormatValueImpl returns, so the pointer that the lambda hands back stays
    // valid for the lookup. Each call refills it from the series file.
    std::vector<std::string> items;
    return FormatValueImpl(raw, dataType, rangeMode, scale, dispFormat,
                           [&](int n) -> const std::vector<std::string>* {
                               items = SplitTextList(ser, n);
                               return &items;
                           });
}

std::pair<std::string, std::string> SplitSpecialValues(std::string_view text) {
    // Only the first ";" splits: "0;9999" gives {"0", "9999"}, ";7" gives {"", "7"}, and "1;2;3"
    // gives {"1", "2;3"}.
    const auto semi = text.find(';');
    if (semi == std::string_view::npos) return {std::string(text), std::string()};
    return {std::string(text.substr(0, semi)), std::string(text.substr(semi + 1))};
}

std::string RangeText(const std::string& minText, const std::string& maxText, const std::string& unit,
                      const std::string& a, const std::string& b) {
    // Example: a = "0", minText "0.1", maxText "400.0", unit "Hz" and an empty b give "0,0.1 -
    // 400.0Hz".
    std::string range;
    if (!a.empty()) range = a + ",";
    range += minText + " - " + maxText + unit;
    if (!b.empty()) range += "," + b;
    return range;
}


bool IsSpecialValue(long long v, const std::string& a, const std::string& b) {
    if (a.empty() && b.empty()) return false;
    // The match is on the exact text that std::to_string makes, so a special value written as "+5"
    // or "05" never matches 5.
    const std::string dec = std::to_string(v);
    return (!a.empty() && dec == a) || (!b.empty() && dec == b);
}

std::string ValueCellText(int v, const TParamRow& row, const TTextListFn& lists) {
    // A special value shows as its bare decimal even under a list or scaled format, followed by
    // the unit.
    if (IsSpecialValue(v, row.SpecialA, row.SpecialB)) return std::to_string(v) + row.ShownUnit();
    return PlainValueCellText(v, row, lists);
}

std::string PlainValueCellText(int v, const TParamRow& row, const TTextListFn& lists) {
    return FormatValueWith(v, row.DataType, false, row.Scale, row.DispFormat, lists) + row.ShownUnit();
}

std::string RangeCellText(const TParamRow& row, const TTextListFn& lists) {
    // rangeMode is set here, so the limits of formats 13..1010 show as decimals rather than list
    // entries.
    return RangeText(FormatValueWith(row.Min, row.DataType, true, row.Scale, row.DispFormat, lists),
                     FormatValueWith(row.Max, row.DataType, true, row.Scale, row.DispFormat, lists),
                     row.ShownUnit(), row.SpecialA, row.SpecialB);
}

bool DiffersFromDefault(int data, const TParamRow& row) {
    // Only type 1 compares signed, so data 65535 with Default -1 counts as unchanged. For every
    // other type the stored int is compared as it is.
    const int d = row.DataType == 1 ? SignExtend16(data) : data;
    return d != row.Default;
}

// ---------------------------------------------------------------- edit values

namespace {
long long Pow10(int e) {
    // An e of 0 or less gives 1.
    long long p = 1;
    while (e-- > 0) p *= 10;
    return p;
}
}  // namespace

long long ToEditValue(int raw, int dataType, int* patternIndex) {
    if (patternIndex) *patternIndex = -1;
    const unsigned w = static_cast<unsigned>(raw) & 0xFFFFu;
    switch (dataType) {
        case 0:
        case 2:
            // Types 0 and 2 return raw itself, not its low 16 bits.
            return raw;
        case 1:
            // Example: 65535 gives -1, while 32767 stays 32767.
            return w >= 32768 ? static_cast<long long>(w) - 65536 : w;
        case 3:
        case 4: {
            const long long m = std::min<unsigned>(w & 0x3FFu, 999u);
            // The result is in hundredths of the shown number. m = 123 with exponent 0 gives 123,
            // which is 1.23; with exponent 3 it gives 123000, which is 1230.
            const long long v = m * Pow10(static_cast<int>((w >> 10) & 3u));
            if (dataType == 3) {
                const unsigned p = (w >> 12) & 0xFu;
                // Pattern codes 0..3 map to choices 0..3 and codes 8..11 to choices 4..7. Any
                // other code reports -1, matching the empty prefix that FormatValueImpl gives
                // those codes.
                if (patternIndex) *patternIndex = p <= 3 ? static_cast<int>(p)
                                                  : (p >= 8 && p <= 11) ? static_cast<int>(p) - 4
                                                                        : -1;
                return v;
            }
            return (w & 0x8000u) ? -v : v;
        }
        case 5: {
            const long long m = std::min<unsigned>(w & 0x3FFFu, 9999u);
            // Example: 2 << 14 | 1234 gives 123400 hundredths, which is the 1234 that DecodeRaw
            // reads.
            return m * Pow10(static_cast<int>((w >> 14) & 3u));
        }
        default:
            return raw;
    }
}

namespace {

// v (at least 0) as a mantissa of at most maxMantissa with the smallest
// two-bit decimal exponent (x 1, 10, 100, 1000) that holds it, the exponent
// above the low mantissaBits bits; beyond the largest the mantissa is capped.
long long EncodeMantissa(long long v, long long maxMantissa, int mantissaBits) {
    // Example with maxMantissa 999: v = 12345 is not below 1000 or 10000 but is below 100000, so e
    // = 2 and m = 123, and the 45 is lost. From v = 1000000 on, e = 3 and m is capped at 999.
    const long long full = maxMantissa + 1;
    long long e = 3, m = v / 1000;
    if (v < full) e = 0, m = v;
    else if (v < full * 10) e = 1, m = v / 10;
    else if (v < full * 100) e = 2, m = v / 100;
    m = std::min(m, maxMantissa);
    return (e << mantissaBits) + m;
}

}  // namespace

int ToRawValue(long long edit, int dataType, int patternIndex) {
    long long raw = 0;
    // Mantissa types encode the magnitude. Only type 4 puts the sign back, in bit 15, so a
    // negative type 3 value encodes as its magnitude.
    const long long v = edit < 0 ? -edit : edit;
    switch (dataType) {
        case 0:
        case 2:
            raw = edit;
            break;
        case 1:
            // Two's complement in 16 bits: -1 becomes 65535.
            raw = edit < 0 ? edit + 65536 : edit;
            break;
        case 3:
        case 4: {
            raw = EncodeMantissa(v, 999, 10);
            if (dataType == 3) {
                // This is the inverse of ToEditValue's mapping. Choices 4..7 go to codes 8..11,
                // and any choice outside 0..7 goes to code 0; the code is placed in bits 12..15.
                const int code = patternIndex >= 4 && patternIndex <= 7 ? patternIndex + 4
                                 : patternIndex >= 0 && patternIndex <= 3 ? patternIndex
                                                                         : 0;
                raw += 4096LL * code;
            } else if (edit < 0) {
                raw += 32768;
            }
            break;
        }
        case 5:
            raw = EncodeMantissa(v, 9999, 14);
            break;
        default:
            raw = 0;
    }
    if (raw >= 65536) raw = 65535;
    return static_cast<int>(raw);
}

long long ClampEdit(long long v, int dataType) {
    switch (dataType) {
        // The bounds are in edit units. Type 1 spans a signed word; the mantissa types use their
        // largest mantissa at the largest exponent, in hundredths (999 x 1000 and 9999 x 1000).
        case 1: return std::clamp<long long>(v, -32768, 32767);
        case 3: return std::clamp<long long>(v, 0, 999000);
        case 4: return std::clamp<long long>(v, -999000, 999000);
        case 5: return std::clamp<long long>(v, -9999000, 9999000);
        default: return v;
    }
}

// ---------------------------------------------------------------- entry display modes

namespace {
int ModeDecimals(TDisplayMode m) {
    switch (m) {
        case TDisplayMode::P10000: return 4;
        case TDisplayMode::P1000: return 3;
        case TDisplayMode::P100: return 2;
        case TDisplayMode::P10: return 1;
        default: return 0;
    }
}
bool IsHexMode(TDisplayMode m) {
    return m == TDisplayMode::F2 || m == TDisplayMode::F3 || m == TDisplayMode::F4;
}
// These are the six characters that isspace accepts in the C locale, tested without any locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

std::string FormatInMode(long long value, TDisplayMode mode) {
    if (IsHexMode(mode)) {
        const std::size_t width = mode == TDisplayMode::F2 ? 2 : mode == TDisplayMode::F3 ? 3 : 4;
        char buf[32];
        // A negative value shows as 0, and a value wider than the mode is not cut. For example, 10
        // in F2 gives "0A", and 0x12345 in F4 gives "12345".
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value < 0 ? 0 : value));
        std::string s = buf;
        if (s.size() < width) s.insert(0, width - s.size(), '0');
        return s;
    }
    // PP10 shows the integer times ten, so 12 shows as "120".
    if (mode == TDisplayMode::PP10) return std::to_string(value * 10);
    const int d = ModeDecimals(mode);
    if (d == 0) return std::to_string(value);
    const unsigned long long div = static_cast<unsigned long long>(Pow10(d));
    const bool neg = value < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative long long negates
    // without overflow. Example: P100 with -5 gives "-0.05".
    const unsigned long long a = neg ? 0ull - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    std::string frac = std::to_string(a % div);
    if (frac.size() < static_cast<std::size_t>(d)) frac.insert(0, static_cast<std::size_t>(d) - frac.size(), '0');
    std::string s = std::to_string(a / div) + "." + frac;
    return neg ? "-" + s : s;
}

bool ParseInMode(std::string_view text, TDisplayMode mode, long long* value) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return false;
    if (IsHexMode(mode)) {
        std::string_view t = text;
        // The 0x prefix is dropped only when digits follow it. "0x" alone parses as "0" with text
        // left over, and fails.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
        unsigned long long v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        // from_chars in base 16 takes no sign, so "-1" fails here.
        if (ec != std::errc() || end != t.data() + t.size() || v > 0xFFFFFFFFull) return false;
        *value = static_cast<long long>(v);
        return true;
    }
    // Only digits, one optional sign and one optional point are numbers here.
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' || c == '+') {
            // A sign is accepted only as the first character.
            if (i != 0) return false;
        } else if (c == '.') {
            if (++points > 1) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // Read without the platform's locale: the entry always uses a point.
    std::string_view digits = text;
    const bool neg = digits[0] == '-';
    if (digits[0] == '-' || digits[0] == '+') digits.remove_prefix(1);
    double x = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), x);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    if (neg) x = -x;
    // The 1e15 limit keeps the later scaling and llround within the range of long long.
    if (!std::isfinite(x) || std::fabs(x) > 1e15) return false;
    double scaled = x;
    // PP10 divides by ten, and llround takes halves away from zero, so "125" becomes 13. The
    // decimal modes multiply by ten once per decimal, so "60.0" in P10 becomes 600.
    if (mode == TDisplayMode::PP10) scaled = x / 10.0;
    else
        for (int i = 0; i < ModeDecimals(mode); ++i) scaled *= 10.0;
    *value = std::llround(scaled);
    return true;
}


// ---------------------------------------------------------------- values typed as shown

namespace {

std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; any other byte must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The number a decimal text stands for in ten-thousandths (the finest any
// display format shows); false when it is no number or has digits beyond.
bool TenThousandths(std::string_view num, long long* q) {
    const auto point = num.find('.');
    if (point != std::string_view::npos) {
        const std::string_view frac = num.substr(point + 1);
        // Digits past the fourth decimal must all be zero and are then cut off. So "1.23450" reads
        // as 12345, while "1.23456" fails.
        for (std::size_t i = 4; i < frac.size(); ++i)
            if (frac[i] != '0') return false;
        if (frac.size() > 4) num = num.substr(0, point + 5);
    }
    return ParseInMode(num, TDisplayMode::P10000, q);
}

}  // namespace

int ChoiceIndex(const std::vector<std::string>& entries, std::string_view text) {
    const auto it = std::find(entries.begin(), entries.end(), text);
    // When a list repeats an entry, the first exact match wins.
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

TValueFromText ValueFromText(std::string_view text, const TParamRow& row, const TTextListFn& lists) {
    using E = TValueTextError;
    TValueFromText r;
    std::string_view t = TrimBlanks(text);
    if (t.empty()) {
        r.Error = E::Empty;
        return r;
    }
    const int f = row.DispFormat;
    if (f >= 11 && f <= 1010) {
        // A list format with no list, or an empty one, leaves no text that could name a value.
        const std::vector<std::string>* items = lists ? lists(f) : nullptr;
        if (!items || items->empty()) {
            r.Error = E::NoUnits;
            return r;
        }
        int index = ChoiceIndex(*items, t);
        if (index < 0) {
            // Typed by hand the case may differ; only one entry may fit.
            int fits = 0;
            for (std::size_t i = 0; i < items->size(); ++i)
                if (EqualNoCase((*items)[i], t)) ++fits, index = static_cast<int>(i);
            if (fits != 1) index = -1;
        }
        if (index < 0) r.Error = E::NotAChoice;
        else r.Raw = index;
        return r;
    }
    // Formats 7, below 0 and above 1010 show nothing. Scale 0 is refused here because the value is
    // later divided by the scale.
    if (f < 0 || f == 7 || f > 1010 || row.Scale == 0) {
        r.Error = E::NoUnits;
        return r;
    }
    int pattern = 0;
    // A prefix is recognised by a colon in third place and must name one of the eight patterns, in
    // any case. Without a prefix the pattern stays 0, which ToRawValue stores as F1 for type 3.
    if (f == 8 && t.size() >= 3 && t[2] == ':') {
        static const char* const kPrefix[8] = {"F1:", "F2:", "F3:", "F4:", "R1:", "R2:", "R3:", "R4:"};
        pattern = -1;
        for (int i = 0; i < 8; ++i)
            if (EqualNoCase(t.substr(0, 3), kPrefix[i])) pattern = i;
        if (pattern < 0) {
            r.Error = E::NotANumber;
            return r;
        }
        t = TrimBlanks(t.substr(3));
    }
    const bool hex = f == 5 || f == 6;
    std::size_t n = 0;
    // The number ends at the first character that cannot belong to it, and the trimmed rest is the
    // unit. For example, "60 Hz" splits into "60" and "Hz".
    if (hex) {
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) n = 2;
        while (n < t.size() && IsHexDigit(t[n])) ++n;
    } else {
        if (n < t.size() && (t[n] == '-' || t[n] == '+')) ++n;
        while (n < t.size() && (IsDigit(t[n]) || t[n] == '.')) ++n;
    }
    const std::string_view num = t.substr(0, n);
    const std::string_view unit = TrimBlanks(t.substr(n));
    if (!unit.empty() && !EqualNoCase(unit, row.ShownUnit())) {
        // Text with no number in front, such as "abc", is no number. A number followed by a
        // foreign unit reports that unit.
        r.Error = num.empty() ? E::NotANumber : E::WrongUnit;
        if (r.Error == E::WrongUnit) r.Unit = std::string(unit);
        return r;
    }
    long long q = 0;
    // Hexadecimal text is read as an integer of up to 32 bits, and decimal text as
    // ten-thousandths.
    if (num.empty() || !(hex ? ParseInMode(num, TDisplayMode::F4, &q) : TenThousandths(num, &q))) {
        r.Error = E::NotANumber;
        return r;
    }
    // Back through the display format and the scale to the number the word
    // stands for, then through the data type (the change dialog's edit value,
    // hundredths for the mantissa types) to the word.
    long double x = hex ? static_cast<long double>(q) : static_cast<long double>(q) / 10000.0L;
    // Formats 1..4 divided by 10^f for display, so multiplying by 10^f undoes that before the
    // scale is divided out.
    if (f >= 1 && f <= 4) x *= static_cast<long double>(Pow10(f));
    const long double decoded = x / row.Scale;
    const int type = row.DataType;
    const bool mantissa = type == 3 || type == 4 || type == 5;
    // The mantissa types count their edit values in hundredths, as ToEditValue does.
    const long double e = mantissa ? decoded * 100.0L : decoded;
    long long lo = 0, hi = 65535;
    if (type == 1) lo = -32768, hi = 32767;
    else if (type == 3) hi = 999000;
    else if (type == 4) lo = -999000, hi = 999000;
    else if (type == 5) hi = 9999000;
    // Half a unit of slack lets a value that rounds onto a bound pass; anything beyond it cannot
    // be held by the word's data type.
    if (!(e >= lo - 0.5L && e <= hi + 0.5L)) {
        r.Error = E::OutOfWord;
        return r;
    }
    const long long edit = std::clamp(std::llround(static_cast<double>(e)), lo, hi);
    // A data type outside 0..5 is encoded as type 0.
    r.Raw = ToRawValue(edit, type >= 0 && type <= 5 ? type : 0, pattern);
    // The word must show the number given, not merely the nearest one.
    std::string shown = FormatValueWith(r.Raw, type, false, row.Scale, f, lists);
    if (f == 8) {
        const auto colon = shown.find(':');
        // The pattern prefix is removed so that only the number is compared with q.
        if (colon != std::string::npos) shown.erase(0, colon + 1);
    }
    long long back = 0;
    const bool same = hex ? ParseInMode(shown, TDisplayMode::F4, &back) && back == q
                          : TenThousandths(shown, &back) && back == q;
    // Example: type 3, scale 1, format 9 and text "1234.5" give e = 123450, which encodes as
    // exponent 3 and mantissa 123. That word shows "1230", so the result is Inexact with that word
    // in Raw.
    if (!same) r.Error = E::Inexact;
    return r;
}

// ---------------------------------------------------------------- the setting range

bool InSettingRange(long long edit, long long minEdit, long long maxEdit, int step) {
    // A step of 0 or 1 allows every value in range. Otherwise, with min 0 and step 5, 10 passes
    // but 12 does not.
    if (edit < minEdit || edit > maxEdit) return false;
    return step < 2 || (edit - minEdit) % step == 0;
}

TRangeCheck CheckSettingRange(int raw, const TParamRow& row) {
    // The word is masked to 16 bits before the special-value test, so a sign-extended -1 is
    // compared as "65535".
    const int w = raw & 0xFFFF;
    if (IsSpecialValue(w, row.SpecialA, row.SpecialB)) return TRangeCheck::Special;
    const long long v = ToEditValue(w, row.DataType);
    // The limits are stored as raw words and go through the same conversion, so type 1 and type 4
    // limits compare signed.
    const long long lo = ToEditValue(row.Min, row.DataType), hi = ToEditValue(row.Max, row.DataType);
    if (v < lo) return TRangeCheck::Below;
    if (v > hi) return TRangeCheck::Above;
    return InSettingRange(v, lo, hi, row.Step) ? TRangeCheck::Inside : TRangeCheck::OffStep;
}

}  // namespace vantel
