#pragma once

#include "configure/ConfigureServices.h"
#include "configure/PreviewModel.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessarine::configure {

// The strip itself: cells laid out by hand so drags can open a gap and the frames stay known.
class PreviewStrip : public QWidget {
    Q_OBJECT
public:
    // The strip's height; the section fits its scroller to it.
    static constexpr double kStripHeight = 32;

    // How the items' views are made: all at once, or a few at a time, one short turn of the event loop
    // each, so a strip of every widget never holds the thread for the sum of them. built() says when
    // every view of the latest rebuild is there.
    enum class Build { atOnce, inSteps };

    PreviewStrip(ConfigureServices& services, QWidget* parent, Build build = Build::atOnce);

    void setFocusGroupId(const QString& id);
    void setDark(bool dark);
    // Rebuilds the cells from the group and the settings now.
    void rebuild();

    QStringList previewedIds() const;
    bool isBuilt() const { return m_pendingIds.isEmpty(); }
    // Frames of the drawn items by bar-item id, in this widget's coordinates.
    QHash<QString, QRectF> itemFrames() const { return m_itemFrames; }
    QString draggingBarItemId() const { return m_draggingBarItemId; }
    preview::Look look() const;

    // The drag as the mouse drives it; public so tests can drive it without synthetic events.
    void dragChanged(const QPointF& start, const QPointF& current);
    void dragEnded();
    void removeWidget(const QString& widgetId);
    // The item the keys act on while the strip has the focus: Left and Right choose it, Alt+Left and
    // Alt+Right move it along the strip.
    QString keyboardItemId() const { return m_keyboardId; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void built();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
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
    void addView(const QString& id);
    double videoTrailing() const;
    QString itemAt(const QPointF& point) const;
    void updateFloatingCopy();
    void chooseKeyboardItem(const QString& id);
    void moveKeyboardItem(int by);
    // Says the chosen item and its place to a screen reader, and keeps it in view.
    void announceKeyboardItem();

    ConfigureServices& m_services;
    QString m_focusGroupId;
    bool m_dark = false;
    QList<Cell> m_cells;
    QHash<QString, QWidget*> m_views;
    QHash<QString, QRectF> m_itemFrames;
    // The size each item asked for when the cells were laid out; an item that asks for another since
    // (a note grew, a title arrived) is laid out afresh.
    QHash<QString, QSize> m_laidOutHints;
    QSizeF m_contentSize;
    QString m_draggingBarItemId;
    QString m_keyboardId;
    double m_dragFingerX = 0;
    QRectF m_dragAnchorFrame;
    std::optional<QPointF> m_pressPoint;
    QLabel* m_floating = nullptr;
    bool m_rebuildPending = false;
    Build m_build = Build::atOnce;
    QStringList m_pendingIds;
    int m_generation = 0;
};

} // namespace tessarine::configure
