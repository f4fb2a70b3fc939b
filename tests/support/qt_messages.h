#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace tavelin::testing {

// Hears every message Qt and the QML engine print while it lives (debug
// lines, warnings of components, the network's internal complaints), and
// hands each on to the handler that was there before.
class QtMessages {
public:
    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };

    QtMessages() : previous_(qInstallMessageHandler(&QtMessages::handle)) { current() = this; }
    ~QtMessages()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    // The texts of the messages of that type that contain `part`.
    QStringList containing(const QString& part, QtMsgType type) const
    {
        const std::lock_guard lock(mutex_);
        QStringList found;
        for (const Message& message : messages_) {
            if (message.type == type && message.text.contains(part)) found.append(message.text);
        }
        return found;
    }
    QStringList warnings() const
    {
        const std::lock_guard lock(mutex_);
        QStringList found;
        for (const Message& message : messages_) {
            if (message.type == QtWarningMsg) found.append(message.text);
        }
        return found;
    }
    void clear()
    {
        const std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    static QtMessages*& current()
    {
        static QtMessages* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (QtMessages* self = current()) {
            {
                // Messages come from any thread.
                const std::lock_guard lock(self->mutex_);
                self->messages_.append({type, QString::fromUtf8(context.category ? context.category : ""), text});
            }
            if (self->previous_) self->previous_(type, context, text);
        }
    }

    QtMessageHandler previous_;
    mutable std::mutex mutex_;
    QList<Message> messages_;
};

} // namespace tavelin::testing
