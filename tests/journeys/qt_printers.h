#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// How failures of the journeys print Qt's texts: as the texts themselves.
// Every source of this suite includes this, so all of them print alike.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) { *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']'; }
