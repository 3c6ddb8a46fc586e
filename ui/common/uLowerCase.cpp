#include "uLowerCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Every Step-th code unit from First to Last lowers to itself plus Delta.
struct TLowerRange {
    char16_t First;
    char16_t Last;
    int32_t Step;
    int32_t Delta;
};

constexpr TLowerRange LowerRanges[] = {
#include "uLowerCase_table.inc"
};

} // namespace

char16_t LowerCase(char16_t C)
{
    if (C < 0x80)
        return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + (u'a' - u'A')) : C;
    // The ranges are sorted and do not overlap: the first that ends at or
    // after C is the only one that can hold it.
    const auto* Range = std::lower_bound(std::begin(LowerRanges), std::end(LowerRanges), C,
                                         [](const TLowerRange& R, char16_t Unit) { return R.Last < Unit; });
    if (Range == std::end(LowerRanges) || C < Range->First || (C - Range->First) % Range->Step != 0)
        return C;
    return static_cast<char16_t>(C + Range->Delta);
}
