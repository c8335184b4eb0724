#include "views/ui/feed_icon_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

QIcon FeedIconFromBytes(std::string_view bytes, int side, qreal pixelRatio) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // A picture that declares a huge size fails here rather than taking the memory.
    reader.setAllocationLimit(kIconAllocationLimitMiB);
    const QByteArray format = reader.format().toLower();
    // Scalable pictures can carry scripts and references; icons are raster pictures.
    if (format.isEmpty() || format.startsWith("svg"))
        return {};
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxIconSide || declared.height() > kMaxIconSide)
        return {};
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const int pixels = qMax(1, qRound(side * pixelRatio));
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(pixelRatio);
    return QIcon(pixmap);
}
