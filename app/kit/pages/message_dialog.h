#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace tavelin {

// The message dialog (MessageDialog.qml): a title and a text given as
// message keys, and a row of buttons, each closing it with its value.
QUrl messageDialogComponent();

// A button of the message dialog: its label key, the value it closes the
// dialog with, and its look: "text", "danger" (a text button in the error
// colour) or "filled".
QVariantMap messageDialogButton(const QString& labelKey, const QVariant& value, const QString& style);

// The properties of a message dialog: its object name, its title and text
// as message keys, its buttons in their order.
QVariantMap messageDialogProperties(const QString& objectName, const QString& titleKey, const QString& textKey, const QVariantList& buttons);

// A question: "button_cancel", which closes with false, and a filled
// button that closes with `confirmValue`.
QVariantMap confirmationDialogProperties(
    const QString& objectName, const QString& titleKey, const QString& textKey, const QString& confirmKey, const QVariant& confirmValue = true);

} // namespace tavelin
