// What the Windows loader finds in a module linked with quorvane_resources: seven bitmaps under
// their integer ids, in British English, holding the same DIBs as the embedded artwork.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "resources/artwork_layout.h"
#include "resources/embedded_bitmaps.h"

namespace quorvane::testing {
namespace {

// A language id holds the sublanguage above the low ten bits: 2 * 1024 + 9 = 2057, the LANGUAGE 9,
// 2 of the resource scripts.
constexpr WORD kBritishEnglish = 2057;

std::string nextToExecutable(const char *fileName) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + fileName;
}

// Loads the probe DLL afresh for each test. If that fails, the ASSERT keeps the test body from
// running, but TearDown still runs, hence its null check.
class ModuleResources : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(nextToExecutable("ResourceProbe.dll").c_str());
        ASSERT_NE(module_, nullptr) << "ResourceProbe.dll did not load";
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

// Integer ids are kept as numbers, names as text (an integer id must never show up as one).
std::string nameOf(LPCSTR name) {
    // An integer id travels in the pointer itself, so it must be told apart before anything reads
    // it as a string. The added quotes keep a resource named "101" from passing for id 101.
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string("\"") + name + "\"";
}

// `found` carries the address of the caller's set through the Windows call. Returning TRUE asks
// for the next entry; FALSE would end the enumeration early.
BOOL CALLBACK collectType(HMODULE, LPSTR type, LONG_PTR found) {
    reinterpret_cast<std::set<std::string> *>(found)->insert(nameOf(type));
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
    reinterpret_cast<std::set<std::string> *>(found)->insert(nameOf(name));
    return TRUE;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    // A vector, not a set, so that each report is kept and the comparison with a single language
    // is exact.
    reinterpret_cast<std::vector<WORD> *>(found)->push_back(language);
    return TRUE;
}

TEST_F(ModuleResources, HoldOnlyTheSevenBitmapsByIntegerId) {
    std::set<std::string> types;
    // The result of the call is not looked at: an enumeration that fails leaves the set empty, and
    // the comparison then fails.
    EnumResourceTypesA(module_, collectType, reinterpret_cast<LONG_PTR>(&types));
    EXPECT_EQ(types, std::set<std::string>{nameOf(RT_BITMAP)});

    std::set<std::string> names;
    EnumResourceNamesA(module_, RT_BITMAP, collectName, reinterpret_cast<LONG_PTR>(&names));
    EXPECT_EQ(names, (std::set<std::string>{"101", "125", "126", "127", "128", "129", "130"}));
}

TEST_F(ModuleResources, EachBitmapIsBritishEnglishAndHoldsTheEmbeddedDib) {
    for (const resources::ArtworkFile &file : resources::kArtworkFiles) {
        if (file.id >= resources::kDoubleSizeIdOffset) continue;  // the VST 2 DLL draws at 1x only
        SCOPED_TRACE(file.fileName);
        const LPCSTR id = MAKEINTRESOURCEA(file.id);
        std::vector<WORD> languages;
        EnumResourceLanguagesA(module_, RT_BITMAP, id, collectLanguage, reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::vector<WORD>{kBritishEnglish});

        HRSRC resource = FindResourceExA(module_, RT_BITMAP, id, kBritishEnglish);
        ASSERT_NE(resource, nullptr);
        const DWORD size = SizeofResource(module_, resource);
        // Neither call hands over anything to free: the pointer leads into the loaded module and
        // is good until TearDown frees it.
        const void *bytes = LockResource(LoadResource(module_, resource));
        ASSERT_NE(bytes, nullptr);
        const resources::EmbeddedBitmap *embedded = resources::findEmbeddedBitmap(file.id);
        ASSERT_NE(embedded, nullptr);
        // Must stop the test on a difference, as memcmp reads `size` bytes from both blocks.
        ASSERT_EQ(size, embedded->size);
        EXPECT_EQ(std::memcmp(bytes, embedded->dib, size), 0);
    }
}

// The way the editor gets them.
TEST_F(ModuleResources, LoadBitmapGivesEachAtItsSize) {
    struct Expected {
        int id, width, height;
    };
    for (const Expected &bitmap :
         {Expected{101, 297, 394}, Expected{125, 2176, 17}, Expected{126, 2176, 17}, Expected{127, 5, 5},
          Expected{128, 5, 5}, Expected{129, 9, 9}, Expected{130, 9, 9}}) {
        // Only the size is compared afterwards, since LoadBitmapA may convert the pixels to the
        // display's format.
        HBITMAP handle = LoadBitmapA(module_, MAKEINTRESOURCEA(bitmap.id));
        ASSERT_NE(handle, nullptr) << bitmap.id;
        BITMAP info{};
        // GetObjectA returns the number of bytes it stored, so anything other than the full size
        // means `info` was not filled.
        ASSERT_EQ(GetObjectA(handle, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, bitmap.width) << bitmap.id;
        EXPECT_EQ(info.bmHeight, bitmap.height) << bitmap.id;
        // Each handle from LoadBitmapA belongs to the caller, and freeing the module would not
        // release it.
        DeleteObject(handle);
    }
}

}  // namespace
}  // namespace quorvane::testing
