// Text into the fixed-size fields of the plug-in interfaces, on either side of them: cut to fit
// and always terminated, the characters after the terminator left as they were.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// Copies `text` into the `capacity` characters at `field`; answers the characters copied, the
// terminator not counted. Nothing is written to a null field or one of no characters.
template <class Char>
constexpr std::size_t copyToField(Char *field, std::size_t capacity, std::string_view text) {
    if (field == nullptr || capacity == 0) return 0;
    const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    for (std::size_t i = 0; i < length; ++i) field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    field[length] = Char{};
    return length;
}

template <class Char, std::size_t capacity>
constexpr std::size_t copyToField(Char (&field)[capacity], std::string_view text) {
    return copyToField(field, capacity, text);
}

}  // namespace quorvane
