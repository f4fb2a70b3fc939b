#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

namespace tavelin {

class NavigationService;
class PlayerScreenController;

// Who plays in the mini player, the small floating video above every page
// that a minimised player screen keeps playing in. Only the TV flavour
// minimises; on the desktop it stays empty and dismissing finds nothing.
class MiniPlayerService : public QObject {
    Q_OBJECT
public:
    explicit MiniPlayerService(std::shared_ptr<NavigationService> navigation, QObject* parent = nullptr);
    ~MiniPlayerService() override;

    bool isMinimised() const { return controller_ != nullptr; }
    const std::shared_ptr<PlayerScreenController>& controller() const { return controller_; }
    // The controller `expand` handed back, for the player page to take up.
    const std::shared_ptr<PlayerScreenController>& savedController() const { return savedController_; }
    // Where the video was when the screen was minimised.
    std::optional<QRectF> windowRect() const { return windowRect_; }
    // The user's last drop of the floating video, kept for the whole run.
    std::optional<QPointF> lastOffset() const { return lastOffset_; }

    void minimise(std::shared_ptr<PlayerScreenController> controller, std::optional<QRectF> windowRect);
    // Back to the full player page; false with nothing minimised or no navigation.
    bool expand();
    // Drops what is minimised and lets a frame pass; nothing when empty.
    QCoro::Task<> dismiss();
    void setLastOffset(QPointF offset);

Q_SIGNALS:
    void changed();

private:
    std::weak_ptr<NavigationService> navigation_;
    std::shared_ptr<PlayerScreenController> controller_;
    std::shared_ptr<PlayerScreenController> savedController_;
    std::optional<QRectF> windowRect_;
    std::optional<QPointF> lastOffset_;
};

} // namespace tavelin
