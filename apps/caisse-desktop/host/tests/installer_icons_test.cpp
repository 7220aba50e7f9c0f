// The installer icons kept beside icons/make-icons.sh: each file is what its
// name says, so an installer build never packs a stale or broken icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

const std::filesystem::path kIcons = CAISSE_ICONS_DIR;

std::string read(const std::string& name) {
    std::ifstream in(kIcons / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t be32(const std::string& b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint32_t le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Width and height of a PNG's header chunk; 0 by 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& b) {
    if (b.size() < 24 || b.compare(0, 8, kPngSignature) != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    return {be32(b, 16), be32(b, 20)};
}

TEST(InstallerIcons, PngFilesHaveTheSizeTheirNameSays) {
    const struct {
        const char* file;
        std::uint32_t size;
    } cases[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& c : cases) {
        const std::string bytes = read(c.file);
        EXPECT_EQ(png_size(bytes), std::make_pair(c.size, c.size)) << c.file;
        // Colour type 6: RGBA, as the window icon.
        ASSERT_GT(bytes.size(), 25u) << c.file;
        EXPECT_EQ(bytes[25], 6) << c.file;
    }
}

TEST(InstallerIcons, IcnsHoldsTheInstallerSizesInWholeElements) {
    const std::string b = read("icon.icns");
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(b.substr(0, 4), "icns");
    EXPECT_EQ(be32(b, 4), b.size()) << "the family's length is the file's";
    std::set<std::string> types;
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t length = be32(b, at + 4);  // after the element's four-letter type
        ASSERT_GE(length, 8u) << "element at " << at;
        ASSERT_LE(at + length, b.size()) << "element at " << at << " runs past the end";
        types.insert(b.substr(at, 4));
        at += length;
    }
    EXPECT_EQ(at, b.size()) << "trailing bytes after the last element";
    // 32-bit images of 32, 128 and 256 pixels (il32, it32, ic08), each legacy one with its mask.
    for (const char* type : {"il32", "l8mk", "it32", "t8mk", "ic08"}) EXPECT_TRUE(types.count(type)) << type;
}

TEST(InstallerIcons, IcoHoldsTheWindowsSizesAsReadableImages) {
    const std::string b = read("icon.ico");
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(le16(b, 0), 0);
    EXPECT_EQ(le16(b, 2), 1) << "an icon, not a cursor";
    const unsigned count = le16(b, 4);
    ASSERT_GE(b.size(), 6u + 16u * count);
    std::set<unsigned> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const unsigned width = std::uint8_t(b[entry]) ? std::uint8_t(b[entry]) : 256;
        const unsigned height = std::uint8_t(b[entry + 1]) ? std::uint8_t(b[entry + 1]) : 256;
        const std::uint32_t length = le32(b, entry + 8), offset = le32(b, entry + 12);
        ASSERT_LE(std::uint64_t(offset) + length, b.size()) << "image " << i << " runs past the end";
        const std::string image = b.substr(offset, length);
        if (image.compare(0, 8, kPngSignature) == 0) {
            EXPECT_EQ(png_size(image), std::make_pair(std::uint32_t(width), std::uint32_t(height))) << "image " << i;
        } else {
            // A bitmap's header counts the colour rows and the mask rows.
            ASSERT_GE(image.size(), 12u) << "image " << i;
            EXPECT_EQ(le32(image, 0), 40u) << "image " << i;
            EXPECT_EQ(le32(image, 4), width) << "image " << i;
            EXPECT_EQ(le32(image, 8), 2 * height) << "image " << i;
        }
        EXPECT_EQ(width, height) << "image " << i;
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<unsigned>{16, 32, 48, 256}));
}

}  // namespace
