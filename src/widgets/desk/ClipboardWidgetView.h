#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/desk/ClipboardItem.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::desk {

class ClipboardManager;

// The clipboard widget's main view: the newest images (as many as both image settings allow) and the
// five newest other entries, newest first; a click on a row copies its entry back.
class ClipboardWidgetView : public QWidget {
    Q_OBJECT
public:
    ClipboardWidgetView(ClipboardManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    // The entries the list shows, in the order shown.
    static QList<ClipboardItem> displayItems(const QList<ClipboardItem>& items, qint64 imagesCount,
                                             qint64 widgetImageCount);
    QList<ClipboardItem> displayItems() const;
    // The row widgets, in order.
    QList<QWidget*> rows() const { return m_rows.widgets(); }

private:
    void rebuild();

    ClipboardManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QVBoxLayout* m_layout;
    strip::KeyedWidgets<QWidget> m_rows;
    QWidget* m_emptyText = nullptr;
};

} // namespace tessarine::widgets::desk
