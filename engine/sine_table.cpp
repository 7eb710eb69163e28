#include "engine/sine_table.h"

#include <cmath>

namespace quorvane {

SineTable::SineTable() {
    for (std::size_t i = 0; i < kSize; ++i) {
        // The argument is rounded to 32 bits before it is folded, and folded with these decimal
        // constants rather than pi: the table's last entries depend on both.
        float angle = static_cast<float>(static_cast<double>(i) / 500.0);
        while (static_cast<double>(angle) > 3.14159265)
            angle = static_cast<float>(static_cast<double>(angle) - 6.2831853);
        entries_[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
}

}  // namespace quorvane
