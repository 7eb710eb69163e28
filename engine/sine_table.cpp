#include "engine/sine_table.h"

#include <cmath>

namespace quorvane {
namespace {

SineTable::Entries fill() {
    SineTable::Entries entries{};
    for (std::size_t i = 0; i < SineTable::kSize; ++i) {
        // The argument is rounded to 32 bits before it is folded, and folded with these decimal
        // constants rather than pi: the table's last entries depend on both.
        float angle = static_cast<float>(static_cast<double>(i) / 500.0);
        while (static_cast<double>(angle) > 3.14159265)
            angle = static_cast<float>(static_cast<double>(angle) - 6.2831853);
        entries[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
    return entries;
}

}  // namespace

SineTable::SineTable() {
    static const Entries shared = fill();
    entries_ = &shared;
}

}  // namespace quorvane
