/*
 * Sends the asynchronous engine calls to refuse(), whose task ends in an EngineUnavailableError
 * carrying the constructor's reason.
 */
#include "app/player/engine/unavailable_engine.h"

namespace tavelin {

UnavailableEngine::UnavailableEngine(QString reason, QObject* parent) : MediaEngine(parent), reason_(std::move(reason)) {}

QCoro::Task<> UnavailableEngine::refuse()
{
    throw EngineUnavailableError(reason_);
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // rises at the caller's co_await, not out of the call itself.
    co_return;
}

QCoro::Task<> UnavailableEngine::setOptions(EngineOptions) { return refuse(); }
QCoro::Task<> UnavailableEngine::stop() { return refuse(); }
QCoro::Task<> UnavailableEngine::open(QString, OrderedTextMap) { return refuse(); }
QCoro::Task<> UnavailableEngine::seek(Micros) { return refuse(); }
QCoro::Task<> UnavailableEngine::setRate(double) { return refuse(); }
QCoro::Task<> UnavailableEngine::setPaused(bool) { return refuse(); }
QCoro::Task<> UnavailableEngine::setVolume(double) { return refuse(); }
QCoro::Task<> UnavailableEngine::selectTrack(TrackKind, QString) { return refuse(); }

} // namespace tavelin
