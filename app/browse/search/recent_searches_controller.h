#pragma once

#include "app/core/use_case.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace tavelin {

// The recent search terms as the search views show them, newest first, over
// the stored list. Every operation completes when done and never fails: a
// failed use case leaves the terms as they were (it has logged). Nothing is
// published once the owner has disposed of it.
class RecentSearchesController : public QObject, public std::enable_shared_from_this<RecentSearchesController> {
    Q_OBJECT
    Q_PROPERTY(QStringList terms READ terms NOTIFY termsChanged)

public:
    using LoadTerms = UseCase<NoParams, QStringList>;
    using RecordTerm = UseCase<QString, QStringList>;
    using ClearTerms = UseCase<NoParams, QStringList>;

    // Takes the three use cases from the container.
    static std::shared_ptr<RecentSearchesController> create();
    RecentSearchesController(std::shared_ptr<LoadTerms> load, std::shared_ptr<RecordTerm> record, std::shared_ptr<ClearTerms> clear,
        QObject* parent = nullptr);

    const QStringList& terms() const { return terms_; }
    bool isDisposed() const { return disposed_; }

    QCoro::Task<> load();
    // Records the trimmed term; a term shorter than two characters is not kept.
    QCoro::Task<> add(QString term);
    QCoro::Task<> clear();
    void dispose();

Q_SIGNALS:
    void termsChanged();

private:
    void show(const Result<QStringList>& result);

    std::shared_ptr<LoadTerms> load_;
    std::shared_ptr<RecordTerm> record_;
    std::shared_ptr<ClearTerms> clear_;
    QStringList terms_;
    bool disposed_ = false;
};

} // namespace tavelin
