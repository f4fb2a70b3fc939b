/*
 * Draws mpv's picture into a Qt Quick framebuffer and turns a named fit into mpv options. The item
 * holds the engine's core on its own thread, and the renderer copies it in synchronize, so a
 * changed or dropped core reaches the render thread only with the next frame. The render context
 * is made as soon as there is both a core and a current OpenGL context. From then on mpv's update
 * callback goes through the shared relay to the item's update, which schedules the next
 * synchronize and render.
 */
#include "app/player/engine/mpv_video_item.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/player/engine/mpv_engine.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include "platform/mpv/mpv_library.h"

namespace tavelin {
namespace {

// Looks the name up in the context current on the calling thread and gives null when there is
// none, so a render context can only be set up while OpenGL is current.
void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// The lock is held across the check and the post, so the item's destructor cannot run between
// them. The call is queued because this may run on one of mpv's threads, while update belongs to
// the item's thread.
void onMpvUpdate(void* data)
{
    auto* relay = static_cast<MpvVideoItem::UpdateRelay*>(data);
    std::lock_guard lock(relay->mutex);
    if (relay->item) QMetaObject::invokeMethod(relay->item, "update", Qt::QueuedConnection);
}

class MpvVideoRenderer final : public QQuickFramebufferObject::Renderer {
public:
    ~MpvVideoRenderer() override { release(); }

    // Qt calls this on the render thread while the item's thread is blocked, which is why the
    // item's plain members can be read here without a lock.
    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* video = static_cast<MpvVideoItem*>(item);
        relay_ = video->updateRelay();
        frames_ = video->frameCounter();
        std::shared_ptr<MpvCore> next = video->currentCore();
        // The old context has to be freed through the core it was made over, so release runs
        // before core_ is replaced. An unchanged core keeps its context from frame to frame.
        if (next != core_) {
            release();
            core_ = std::move(next);
        }
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        ensureContext();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        return new QOpenGLFramebufferObject(size, format);
    }

    void render() override
    {
        ensureContext();
        // Without a core, or when the context could not be made, nothing is drawn; the next render
        // tries again.
        if (!context_) return;
        QOpenGLFramebufferObject* target = framebufferObject();
        // The handle is read anew for each frame because Qt replaces the framebuffer when the
        // item's size changes. The final 0 leaves the internal format unspecified.
        mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
        // Unflipped, mpv draws the way up an OpenGL texture is read, which is
        // how the scene graph shows the framebuffer; no mirroring on top.
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        core_->api().render_context_render(context_, params);
        if (frames_) ++*frames_;
    }

private:
    // Does nothing once a context exists, so both callers can run it every time.
    void ensureContext()
    {
        if (context_ || !core_ || !QOpenGLContext::currentContext()) return;
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (core_->api().render_context_create(&context_, core_->handle(), params) < 0) {
            context_ = nullptr;
            return;
        }
        // mpv keeps this bare pointer until the context is freed. relay_ is set in synchronize
        // before core_ is, and the destructor frees the context before the members go, so the
        // relay outlives the callback.
        core_->api().render_context_set_update_callback(context_, &onMpvUpdate, relay_.get());
    }

    // The context goes first, then this share of the core.
    void release()
    {
        if (context_) {
            core_->api().render_context_free(context_);
            context_ = nullptr;
        }
        core_.reset();
    }

    std::shared_ptr<MpvCore> core_;
    std::shared_ptr<MpvVideoItem::UpdateRelay> relay_;
    std::shared_ptr<std::atomic<int>> frames_;
    mpv_render_context* context_ = nullptr;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    relay_->item = this;
}

MpvVideoItem::~MpvVideoItem()
{
    // Waits for a callback that is just posting to this item; later ones find null and do nothing.
    std::lock_guard lock(relay_->mutex);
    relay_->item = nullptr;
}

QObject* MpvVideoItem::engine() const { return engine_.data(); }

// An object that is not an MpvEngine counts as no engine. The connections to the former engine are
// cut first, so its signals no longer reach this item.
void MpvVideoItem::setEngine(QObject* engine)
{
    auto* mpv = qobject_cast<MpvEngine*>(engine);
    if (mpv == engine_) return;
    disconnect(disposing_);
    disconnect(videoSize_);
    engine_ = mpv;
    core_ = mpv ? mpv->core() : nullptr;
    // A new engine has none of the options sent to the former one, so forgetting them makes
    // applyFit below send them even if the fit is the same.
    appliedKeepAspect_.clear();
    appliedPanscan_.clear();
    if (mpv) {
        disposing_ = connect(mpv, &MpvEngine::disposing, this, &MpvVideoItem::onEngineDisposing);
        videoSize_ = connect(mpv, &MediaEngine::videoWidthChanged, this, &MpvVideoItem::applyFit);
    }
    Q_EMIT engineChanged();
    applyFit();
    update();
}

void MpvVideoItem::setFit(const QString& fit)
{
    if (fit == fit_) return;
    fit_ = fit;
    Q_EMIT fitChanged();
    applyFit();
}

void MpvVideoItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    // Moving the item leaves its shape alone, so only a new size can change the crop.
    if (newGeometry.size() != oldGeometry.size()) applyFit();
}

void MpvVideoItem::applyFit()
{
    if (!engine_ || engine_->isDisposed()) return;
    bool keepAspect = true;
    bool crop = false;
    if (fit_ == QStringLiteral("fill")) {
        keepAspect = false;
    } else if (fit_ == QStringLiteral("cover")) {
        crop = true;
    } else if (fit_ == QStringLiteral("fitWidth") || fit_ == QStringLiteral("fitHeight")) {
        bool ok = false;
        const std::optional<QVariant> aspect = engine_->readProperty(QStringLiteral("video-params/aspect"));
        // While no aspect can be read, ok stays false and the whole picture is shown; the engine's
        // videoWidthChanged runs this again.
        const double videoAspect = aspect ? aspect->toDouble(&ok) : 0;
        const double viewAspect = height() > 0 ? width() / height() : 0;
        if (ok && videoAspect > 0 && viewAspect > 0) {
            // Filling the width crops a picture narrower than the view; filling
            // the height crops one that is wider.
            crop = fit_ == QStringLiteral("fitWidth") ? videoAspect < viewAspect : videoAspect > viewAspect;
        }
    }
    const QString keep = keepAspect ? QStringLiteral("yes") : QStringLiteral("no");
    const QString panscan = crop ? QStringLiteral("1.0") : QStringLiteral("0.0");
    // Resizing comes here at every step, so the options are sent only when one differs from those
    // last sent.
    if (keep == appliedKeepAspect_ && panscan == appliedPanscan_) return;
    appliedKeepAspect_ = keep;
    appliedPanscan_ = panscan;
    // Captures nothing and takes its arguments by value: they live in the coroutine, which may
    // still be waiting when the item is gone. The QPointer shows whether the engine went
    // meanwhile.
    auto apply = [](QPointer<MpvEngine> engine, EngineOptions options) -> QCoro::Task<> {
        if (!engine) co_return;
        try {
            co_await engine->setOptions(std::move(options));
        } catch (const EngineError& error) {
            // A disposed engine takes no options; a new one gets them when attached.
            AppLogger().logIf(QStringLiteral("Picture fit refused: ") + error.text(), QStringLiteral("MpvVideoItem"), engine && !engine->isDisposed());
        }
    };
    startDetached(apply(engine_, {{QStringLiteral("keepaspect"), keep}, {QStringLiteral("panscan"), panscan}}));
}

// Drops the item's share at once; the update makes the renderer synchronize, see the null core and
// free its context and share.
void MpvVideoItem::onEngineDisposing()
{
    core_.reset();
    update();
}

QQuickFramebufferObject::Renderer* MpvVideoItem::createRenderer() const { return new MpvVideoRenderer; }

} // namespace tavelin
