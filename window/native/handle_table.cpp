// The table of live handles, the stock bitmap and the counters that tests read.
#include "window/native/diagnostics.h"
#include "window/native/objects.h"

namespace quorvane::win32 {
namespace {

std::size_t failedReleases = 0;
Bitmap *stock = nullptr;

}  // namespace

HandleTable &handles() {
    static HandleTable table;
    return table;
}

Bitmap *stockBitmap() {
    if (!stock) stock = handles().create<Bitmap>(1, 1, true);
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
    return handles().size() - (stock ? 1 : 0);
}

std::size_t failedReleaseCount() {
    return failedReleases;
}

}  // namespace quorvane::win32
