#pragma once

#include "app/core/state_holder.h"
#include "tests/support/run_task.h"
#include "tests/users/fake_auth_repository.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tavelin::testing {

// A flow's state holder over the real use cases and a scripted repository,
// with every published state written down by describe().
template <class Holder>
class FlowFixture : public ::testing::Test {
protected:
    template <class UseCase>
    std::shared_ptr<UseCase> useCase()
    {
        return std::make_shared<UseCase>(repository, logger);
    }
    void record(Holder& holder)
    {
        QObject::connect(&holder, &StateHolderBase::stateChanged, [this, raw = &holder] { states.append(describe(raw->state())); });
    }
    // The states published since the last call.
    QStringList takeStates() { return std::exchange(states, {}); }

    virtual QString describe(const typename std::decay_t<decltype(std::declval<Holder>().state())>& state) const = 0;

    std::shared_ptr<FakeAuthRepository> repository = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    QStringList states;
};

} // namespace tavelin::testing
