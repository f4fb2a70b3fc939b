#pragma once

#include <QObject>

namespace tavelin {

// A true/false value others can follow.
class ObservableFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    using QObject::QObject;
    bool value() const { return value_; }
    void set(bool value)
    {
        if (value == value_) return;
        value_ = value;
        Q_EMIT changed(value_);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool value_ = false;
};

// True while the sign-in flow asks what to do with the guest's data; no
// post-start dialog may cover that question.
ObservableFlag& guestMigrationPromptActive();

} // namespace tavelin
