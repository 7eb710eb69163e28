/*
 * Makes reproducible damaged copies of a byte string. One seeded generator drives the number of
 * edits, their kinds, places and values, so the order in which the code draws from it is part of
 * the result: an added or moved draw changes the copies after it.
 */
#include "tests/host/midi_mutations.h"

#include <fstream>
#include <iterator>
#include <random>

namespace quorvane::host::testing {
namespace {

// std::mt19937's sequence is fixed by the standard; its distributions are not, so ranges are
// taken by hand.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // A bound of zero gives 0 without a draw, which also avoids a remainder by zero.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : engine_() % bound; }
    char byte() { return static_cast<char>(engine_() & 0xFF); }

private:
    std::mt19937 engine_;
};

void mutateOnce(std::string &bytes, Dice &dice) {
    static constexpr unsigned char kHardValues[] = {0x00, 0x01, 0x2F, 0x51, 0x7F, 0x80, 0x81,
                                                    0x90, 0xC0, 0xF0, 0xF7, 0xFE, 0xFF};
    // May equal the size, so insertions can append; the edits that need an existing byte test for
    // that.
    const std::size_t at = dice.below(bytes.size() + 1);
    switch (dice.below(7)) {
    case 0:
        if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << dice.below(8)));
        break;
    case 1:
        if (at < bytes.size()) bytes[at] = static_cast<char>(kHardValues[dice.below(std::size(kHardValues))]);
        break;
    case 2: {
        std::string inserted(1 + dice.below(8), '\0');
        for (char &c : inserted) c = dice.byte();
        bytes.insert(at, inserted);
        break;
    }
    case 3:
        if (at < bytes.size()) bytes.erase(at, 1 + dice.below(8));
        break;
    case 4:
        bytes.resize(at);
        break;
    case 5: {
        // In an emptied copy this is 0, where substr still works and yields nothing to insert.
        const std::size_t from = dice.below(bytes.size());
        bytes.insert(at, bytes.substr(from, 1 + dice.below(16)));
        break;
    }
    default:
        // Near the end fewer than four bytes are replaced by four, so the copy can grow.
        if (at < bytes.size()) bytes.replace(at, 4, "\xFF\xFF\xFF\x7F");
        break;
    }
}

}  // namespace

std::vector<std::string> mutatedCopies(const std::string &original, std::size_t count, std::uint32_t seed) {
    Dice dice(seed);
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < count; ++i) {
        std::string copy = original;
        for (std::size_t edits = 1 + dice.below(4); edits > 0; --edits) mutateOnce(copy, dice);
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::string demoPhrase() {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(QUORVANE_DEMO_PHRASE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorvane::host::testing
