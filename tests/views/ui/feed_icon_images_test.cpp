// Feed icons as the lists show them: pictures only, bounded, beside the feed's title.
#include "views/feed_lists.h"
#include "views/ui/feed_header_panel.h"
#include "views/ui/feed_icon_images.h"
#include "views/ui/feed_list_model.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Encodes the image as PNG bytes in memory, the form FeedIconFromBytes takes.
std::string PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Appends the value as four bytes, most significant first. For example, 10000 is 0x00002710, so it
// appends 00 00 27 10.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Builds one PNG chunk: the length of the data alone, then type and data, then the CRC-32 of type
// and data together.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    PutBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    PutBigEndian(chunk,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
    return chunk;
}

/// A few hundred bytes that declare a 10,000 × 10,000 picture: decoding it would take 400 MB.
std::string HugeDeclaredPng() {
    std::string header;
    PutBigEndian(header, 10000);
    PutBigEndian(header, 10000);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    // Only one scanline, a filter byte plus 10000 × 4 zero bytes, is compressed. The header still
    // declares 10000 rows, so the file stays small while its declared size is huge.
    std::string raw(10000 * 4 + 1, '\0');
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    compressed.resize(size);
    // The PNG signature, followed by header, data and end chunks.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", compressed) +
           Chunk("IEND", {});
}

} // namespace

TEST(FeedIconImages, OnlyBoundedRasterPicturesBecomeIcons) {
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QIcon icon = FeedIconFromBytes(PngOf(picture), 16);
    ASSERT_FALSE(icon.isNull());
    // A 64 × 48 picture bounded to 16 keeps its shape. Both sides are divided by 4, giving 16 ×
    // 12.
    EXPECT_EQ(icon.availableSizes().value(0), QSize(16, 12));

    // Each of these must give a null icon: an oversized declared PNG, SVG with a script, an HTML
    // page, a PNG signature followed by junk, and no bytes at all.
    for (const std::string& refused : {
             HugeDeclaredPng(),
             std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                         "<script>alert(1)</script><rect width=\"16\" height=\"16\"/></svg>"),
             std::string("<!DOCTYPE html><html><body>Not found</body></html>"),
             std::string("\x89PNG\r\n\x1a\n garbage", 17),
             std::string(),
         }) {
        // The first 40 bytes identify the refused input in the failure message.
        EXPECT_TRUE(FeedIconFromBytes(refused, 16).isNull()) << refused.substr(0, 40);
    }
}

TEST(FeedIconImages, TheFeedListShowsEachFeedsIconBesideItsTitle) {
    FeedListModel model;
    model.SetRows({FeedRow{.feedId = 7, .title = QStringLiteral("Seven")},
                   FeedRow{.feedId = 8, .title = QStringLiteral("Eight")}});
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    // Only feed 7 gets an icon, so row 1 shows what a feed without one looks like.
    model.SetFeedIcon(7, FeedIconFromBytes(PngOf(picture), 16));
    const auto decoration = [&model](int row) {
        return model.data(model.index(row, FeedListModel::TitleColumn), Qt::DecorationRole);
    };
    EXPECT_FALSE(decoration(0).value<QIcon>().isNull());
    // A feed without an icon has no decoration value at all, not a null icon.
    EXPECT_FALSE(decoration(1).isValid());

    // As the list draws it; NIMBREL_SCREENSHOT_DIR keeps the picture.
    QTreeView view;
    view.setModel(&model);
    view.resize(320, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage drawn = view.viewport()->grab().toImage();
    if (const QString folder = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR"); !folder.isEmpty())
        drawn.save(QDir(folder).filePath(QStringLiteral("feed-list-icons.png")));
    const QRect title = view.visualRect(model.index(0, FeedListModel::TitleColumn));
    bool blue = false;
    // Looks for a pure blue pixel along the middle row of the first 24 pixels of the title cell.
    for (int x = title.left(); x < title.left() + 24 && !blue; ++x)
        blue = drawn.pixelColor(x, title.center().y()) == QColor(Qt::blue);
    EXPECT_TRUE(blue) << "the icon is drawn at the start of the title cell";
    // Kept when the list is filled again, gone when taken away.
    model.SetRows({FeedRow{.feedId = 7, .title = QStringLiteral("Seven")}});
    // The icon is kept by feed id when the rows are replaced.
    EXPECT_FALSE(decoration(0).value<QIcon>().isNull());
    model.SetFeedIcon(7, QIcon());
    // Setting an empty icon removes the decoration.
    EXPECT_FALSE(decoration(0).isValid());
}

TEST(FeedIconImages, TheFeedHeaderShowsTheIconBeforeTheTexts) {
    FeedHeaderPanel header;
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    header.ShowIcon(FeedIconFromBytes(PngOf(picture), 32));
    // isVisibleTo judges the line relative to the header, which is never shown itself.
    EXPECT_TRUE(header.IconLine()->isVisibleTo(&header));
    EXPECT_FALSE(header.IconLine()->pixmap().isNull());
    header.ShowIcon(QIcon());
    // An empty icon hides the line again.
    EXPECT_FALSE(header.IconLine()->isVisibleTo(&header));
}
