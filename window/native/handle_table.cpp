// The table of live handles, the stock bitmap and the counters that tests read.
#include <atomic>

#include "window/native/diagnostics.h"
#include "window/native/objects.h"

namespace quorvane::win32 {
namespace {

std::atomic<std::size_t> failedReleases{0};

}  // namespace

HandleTable &handles() {
    static HandleTable table;
    return table;
}

Bitmap *stockBitmap() {
    static Bitmap *const stock = handles().create<Bitmap>(1, 1, true);
    return stock;
}

void noteFailedRelease(const void *handle) {
    if (handle) ++failedReleases;
}

bool nearerToWhite(std::uint32_t pixel) {
    const auto distanceSquared = [pixel](int level) {
        int sum = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int difference = int((pixel >> shift) & 0xFF) - level;
            sum += difference * difference;
        }
        return sum;
    };
    return distanceSquared(255) < distanceSquared(0);
}

std::size_t liveHandleCount() {
    const bool stock = stockBitmap() != nullptr;  // made first, so that the count never includes it
    return handles().size() - (stock ? 1 : 0);
}

std::size_t failedReleaseCount() {
    return failedReleases.load();
}

}  // namespace quorvane::win32
