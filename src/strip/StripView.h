#pragma once

#include "strip/StripContents.h"
#include "strip/StripMetrics.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace tessarine::platform {
class NotificationCenter;
}

namespace tessarine::strip {

class MagnifiableItem;
class NotificationCapsule;
class StripDataSource;
class StripBody;

// The strip's root view: the row of widget items in their groups, in the minimal, dock or notch style,
// at any edge (left and right strips are the same row turned a quarter turn), with the transient
// message below the bar. It reports its size with tessarineMenuBarStripLayoutChanged; it never sizes
// itself, the panel does.
class StripView : public QWidget {
    Q_OBJECT
public:
    // The view is built in the given look: building it in one look and then turning it to the other
    // draws every item twice.
    StripView(StripDataSource& source, platform::NotificationCenter& notifications, QWidget* parent = nullptr,
              bool dark = true);
    ~StripView() override;

    // The main screen's size, along which vertical strips are laid out. Unset: the primary screen,
    // else 1920 x 1080.
    void setMainScreenSize(std::optional<QSize> size);
    QSize mainScreenSize() const;

    // Light or dark desktop look: the primary colour of text, dividers and system fills follows it.
    void setDarkAppearance(bool dark);
    bool darkAppearance() const { return m_dark; }
    QColor primaryColor() const;

    // Without a compositing manager, see-through pixels show black. The strip then paints an opaque
    // backdrop in its light or dark look behind a full-length strip, draws the dock chrome opaque, and
    // shapes its window to what it draws in the dock and notch styles.
    void setOpaqueBackdrop(bool opaque);
    bool opaqueBackdrop() const { return m_opaque; }
    QColor backdropColor() const;

    // Reads the sources again now instead of at the next turn of the event loop.
    void refreshNow();

    StripGroups groups() const { return m_groups; }
    bool notchStripHovered() const { return m_notchStripHovered; }
    void setNotchStripHovered(bool hovered);
    StripMetrics metrics() const;

    // The item widgets in strip order (tests and the popover anchor look them up by object name,
    // "widget-" followed by the id).
    QList<MagnifiableItem*> items() const;
    MagnifiableItem* itemForWidgetId(const QString& widgetId) const;
    // What the keyboard moves between: the items the row shows, then its overflow item.
    QList<QWidget*> keyboardOrder() const;
    NotificationCapsule* capsule() const;
    // The widget that carries the row (for geometry checks); in vertical strips it lives in a scene.
    QWidget* body() const;
    // Maps a rectangle of a widget inside the strip to this view's coordinates, through the quarter
    // turn of vertical strips.
    QRect mapFromStripChild(const QWidget* child, const QRect& rect) const;

    static const QString kLayoutReportHeightKey;
    static const QString kLayoutReportWidthKey;

signals:
    // After each refresh that found something to show anew; a refresh that reads the same as the one
    // before does nothing and says nothing.
    void contentRebuilt();
    void layoutReported(const QVariantMap& report);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class StripBody;

    void scheduleRefresh();
    void refresh();
    // Sets the row's entries again in the groups' order. `restyle`: the kept items take the new scale,
    // look or background (the row's look changed since the last time).
    void rebuildRow(const StripSettings& settings, const StripMetrics& metrics, bool restyle);
    void restyleItem(MagnifiableItem* item, const QString& id, const StripMetrics& metrics, QColor primary,
                     bool rescaled);
    void placeBody();
    void reportLayoutSize();
    void dockChromeMeasured(const QSizeF& size);
    void applyTextColor(const QColor& primary);
    void updateWindowShape();

    StripDataSource& m_source;
    platform::NotificationCenter& m_notifications;
    StripBody* m_body = nullptr;
    QGraphicsView* m_graphicsView = nullptr;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;

    std::optional<QSize> m_mainScreenSize;
    bool m_dark;
    bool m_opaque = false;
    bool m_refreshPending = false;
    bool m_shownOnce = false;
    bool m_notchStripHovered = false;

    StripSettings m_settings;
    StripGroups m_groups;
    std::optional<QString> m_message;
    // How many lines the message's pill takes (0 without a message).
    int m_messageLines = 0;
    QString m_rebuildKey;
    // What the last refresh read, what its row was made of, and how its items and separators looked:
    // a refresh that finds the same does none of that work again.
    QString m_state;
    QString m_rowSignature;
    QString m_itemStyle;
    QString m_decorationStyle;
    double m_itemScale = 0;
    QString m_reportTrigger;
    QSizeF m_lastDockChromeSize;
    QHash<QString, QPointer<MagnifiableItem>> m_itemCache;
    QList<QPointer<MagnifiableItem>> m_orderedItems;
};

} // namespace tessarine::strip
