#pragma once

#include "app/player/engine/mpv_core.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tavelin {

class MpvEngine;

// Shows the picture of an MpvEngine: its renderer makes an mpv render
// context over the engine's core on the scene graph's render thread and
// draws every frame mpv announces into the item's framebuffer. The render
// context keeps a share of the core and is freed before that share is let
// go, so the core is never destroyed under a live context. When the engine
// is disposed the item lets go of the core at the next frame.
//
// The window must use OpenGL (QQuickWindow::setGraphicsApi before the first
// window) and the engine's core the video output "libmpv".
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY engineChanged)
    // How the picture fills the item: "contain", "cover", "fill", "fitWidth" or "fitHeight".
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)

public:
    // Where mpv's render thread asks for a new frame; cleared when the item goes.
    struct UpdateRelay {
        std::mutex mutex;
        MpvVideoItem* item = nullptr;
    };

    explicit MpvVideoItem(QQuickItem* parent = nullptr);
    ~MpvVideoItem() override;

    QObject* engine() const;
    void setEngine(QObject* engine);
    // Frames drawn so far, on any thread.
    int framesRendered() const { return frames_->load(); }

    QString fit() const { return fit_; }
    void setFit(const QString& fit);

    Renderer* createRenderer() const override;

    // For the renderer, while the item is synchronised with it.
    std::shared_ptr<MpvCore> currentCore() const { return core_; }
    std::shared_ptr<UpdateRelay> updateRelay() const { return relay_; }
    std::shared_ptr<std::atomic<int>> frameCounter() const { return frames_; }

Q_SIGNALS:
    void engineChanged();
    void fitChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void onEngineDisposing();
    // The fit as mpv options: whether it keeps the aspect and how much it
    // crops (panscan). Widths and heights that depend on the picture's shape
    // are worked out from the video's aspect and the item's.
    void applyFit();

    QPointer<MpvEngine> engine_;
    std::shared_ptr<MpvCore> core_;
    std::shared_ptr<UpdateRelay> relay_ = std::make_shared<UpdateRelay>();
    std::shared_ptr<std::atomic<int>> frames_ = std::make_shared<std::atomic<int>>(0);
    QMetaObject::Connection disposing_;
    QMetaObject::Connection videoSize_;
    QString fit_ = QStringLiteral("contain");
    QString appliedKeepAspect_;
    QString appliedPanscan_;
};

} // namespace tavelin
