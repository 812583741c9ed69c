#pragma once

#include "configure/ConfigureServices.h"
#include "configure/PreviewModel.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace tessarine::platform {
class ObserverToken;
}

namespace tessarine::configure {

class PreviewStrip;

// The live strip preview across the top of the configure window: one focus group's widgets, each drawn
// by its own strip view in preview mode, with the strip's separators, spacing and backgrounds, on a
// backdrop that follows the desktop's light or dark look. Dragging an item sideways reorders the
// group; an item's "Remove" menu entry takes it out.
class MenuBarPreviewSection : public QWidget {
    Q_OBJECT
public:
    // `menuBarIsDark` samples the desktop's look; light when empty.
    MenuBarPreviewSection(ConfigureServices& services, std::function<bool()> menuBarIsDark = {},
                          QWidget* parent = nullptr);
    ~MenuBarPreviewSection() override;

    QString focusGroupId() const { return m_focusGroupId; }
    void setFocusGroupId(const QString& id);

    bool isDark() const { return m_dark; }
    PreviewStrip* strip() const { return m_strip; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sampleAppearance();

    ConfigureServices& m_services;
    std::function<bool()> m_menuBarIsDark;
    QString m_focusGroupId;
    QScrollArea* m_scroll = nullptr;
    PreviewStrip* m_strip = nullptr;
    bool m_dark = false;
    std::unique_ptr<platform::ObserverToken> m_appearanceToken;
};

// The strip itself: cells laid out by hand so drags can open a gap and the frames stay known.
class PreviewStrip : public QWidget {
    Q_OBJECT
public:
    PreviewStrip(ConfigureServices& services, QWidget* parent);

    void setFocusGroupId(const QString& id);
    void setDark(bool dark);
    // Rebuilds the cells from the group and the settings now.
    void rebuild();

    QStringList previewedIds() const;
    // Frames of the drawn items by bar-item id, in this widget's coordinates.
    QHash<QString, QRectF> itemFrames() const { return m_itemFrames; }
    QString draggingBarItemId() const { return m_draggingBarItemId; }
    preview::Look look() const;

    // The drag as the mouse drives it; public so tests can drive it without synthetic events.
    void dragChanged(const QPointF& start, const QPointF& current);
    void dragEnded();
    void removeWidget(const QString& widgetId);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Cell {
        QString widgetId; // empty for the gap
        QWidget* view = nullptr;
        QRectF frame;
        bool hasSeparator = false;
        QRectF separatorFrame;
    };

    void layoutCells();
    double videoTrailing() const;
    QString itemAt(const QPointF& point) const;
    void updateFloatingCopy();

    ConfigureServices& m_services;
    QString m_focusGroupId;
    bool m_dark = false;
    QList<Cell> m_cells;
    QHash<QString, QWidget*> m_views;
    QHash<QString, QRectF> m_itemFrames;
    QSizeF m_contentSize;
    QString m_draggingBarItemId;
    double m_dragFingerX = 0;
    QRectF m_dragAnchorFrame;
    std::optional<QPointF> m_pressPoint;
    QLabel* m_floating = nullptr;
    bool m_rebuildPending = false;
};

} // namespace tessarine::configure
