#pragma once

#include "platform/system/url_launcher.h"

#include <QList>

namespace tavelin::testing {

// Keeps every link handed to it and answers as the test says.
class FakeUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QUrl url) override
    {
        opened.append(url);
        co_return accepts;
    }

    QList<QUrl> opened;
    bool accepts = true;
};

} // namespace tavelin::testing
