#include "app/kit/pages/message_dialog.h"

#include "app/core/message_key.h"

namespace tavelin {

QUrl messageDialogComponent()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Kit/qml/MessageDialog.qml"));
}

QVariantMap messageDialogButton(const QString& labelKey, const QVariant& value, const QString& style)
{
    return {{QStringLiteral("labelKey"), labelKey}, {QStringLiteral("value"), value}, {QStringLiteral("style"), style}};
}

QVariantMap messageDialogProperties(const QString& objectName, const QString& titleKey, const QString& textKey, const QVariantList& buttons)
{
    return {{QStringLiteral("objectName"), objectName}, {QStringLiteral("titleKey"), titleKey}, {QStringLiteral("messageKey"), textKey},
        {QStringLiteral("buttons"), buttons}};
}

QVariantMap confirmationDialogProperties(
    const QString& objectName, const QString& titleKey, const QString& textKey, const QString& confirmKey, const QVariant& confirmValue)
{
    return messageDialogProperties(objectName, titleKey, textKey,
        {messageDialogButton(messageKey(u"button_cancel"), false, QStringLiteral("text")),
            messageDialogButton(confirmKey, confirmValue, QStringLiteral("filled"))});
}

} // namespace tavelin
