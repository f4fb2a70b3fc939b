#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

namespace tavelin::testing {

// Where a picture of the given size is drawn inside an area when it is
// fitted whole and centred, as the player's "contain" fit draws it.
QRect containedRect(const QSize& picture, const QRect& area);

// The mean colour of a part of a picture; the part is given in fractions of
// the picture's rectangle (0,0 its top left corner, 1,1 its bottom right).
QColor meanColour(const QImage& image, const QRect& picture, const QRectF& part);

// The parts of the source frame whose colour the picture shown within
// `where` does not have in the same place, each described with both
// colours; empty when every part matches within the tolerance (per channel).
QStringList pictureDifferences(const QImage& shown, const QRect& where, const QImage& source, const QList<QRectF>& parts, int tolerance = 40);

// How many pixels of the region differ between two pictures by more than
// the tolerance in some channel.
int differingPixels(const QImage& before, const QImage& after, const QRect& region, int tolerance = 40);

} // namespace tavelin::testing
