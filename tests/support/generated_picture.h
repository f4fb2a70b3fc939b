#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

namespace tavelin::testing {

// A poster or logo drawn for a test or a sample: a colour band per number
// and the number, or the caption when there is one. PNG bytes. Drawing text
// needs a QGuiApplication.
inline QByteArray generatedPicture(int number, QSize size, const QString& caption = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 37) % 360, 150, 170));
    QPainter painter(&image);
    painter.fillRect(0, size.height() * 2 / 3, size.width(), size.height() / 3, QColor::fromHsv((number * 37 + 180) % 360, 120, 90));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(caption.isEmpty() ? size.width() / 4 : size.width() / 9);
    font.setBold(!caption.isEmpty());
    painter.setFont(font);
    const QRect area = image.rect().adjusted(size.width() / 12, 0, -size.width() / 12, 0);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption.isEmpty() ? QString::number(number) : caption);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tavelin::testing
