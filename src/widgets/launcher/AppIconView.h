#pragma once

#include "widgets/launcher/FavouriteApp.h"
#include "widgets/launcher/IconMotion.h"

#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// A favourite's tile on the settings page: its picture with a remove button on the corner and its
// name below. A click launches with a bounce, a right click opens the favourite's actions, and tiles
// are dragged onto each other to reorder the list (the position travels as plain text).
class AppIconView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 72;
    static constexpr int kPicture = 48;
    static constexpr int kIconFrame = 56;

    struct Callbacks {
        std::function<void()> onLaunch;
        std::function<void()> onRemove;
        std::function<void(qint64 from, qint64 to)> onReorder;
    };

    AppIconView(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                const platform::UserDefaults& defaults, const FavouriteApp& app, std::optional<QString> groupId,
                std::optional<qsizetype> index, Callbacks callbacks, QWidget* parent = nullptr);
    ~AppIconView() override;

    const FavouriteApp& app() const { return m_app; }
    std::optional<qsizetype> index() const { return m_index; }
    // The tile's place in its list, which a reorder of the list moves.
    void setIndex(std::optional<qsizetype> index) { m_index = index; }
    const IconMotion& motion() const { return m_motion; }
    QString shownName() const;
    QRect iconRect() const;
    QRect removeButtonRect() const;

    bool showActionsPopover() const { return m_showActionsPopover; }
    void setShowActionsPopover(bool show);
    strip::StripPopover* actionsPopover() const;

    // What a drag of this tile carries: the position in decimal digits (nothing without one).
    QMimeData* makeDragData() const;
    // Takes a drop of `data`: false (not handled) without a position, a reorder action or text;
    // otherwise true at once, and a text naming another position moves that favourite here on the
    // next event-loop turn.
    bool acceptDrop(const QMimeData* data);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setDropTarget(bool value);
    void updatePopover();
    QWidget* makeActionsContent();
    double removeSymbolSize() const;

    AppLauncherManager& m_manager;
    const platform::UserDefaults& m_defaults;
    FavouriteApp m_app;
    std::optional<QString> m_groupId;
    std::optional<qsizetype> m_index;
    Callbacks m_callbacks;
    IconMotion m_motion;
    bool m_dropTarget = false;
    bool m_showActionsPopover = false;
    QPoint m_pressPosition;
    enum class Press { none, icon, remove } m_press = Press::none;
    strip::PopoverAnchor* m_anchor = nullptr;
};

// Reads a dragged position: an optional sign and digits only, within 64 bits; none otherwise.
std::optional<qint64> parseDraggedIndex(const QString& text);

} // namespace tessarine::widgets::launcher
