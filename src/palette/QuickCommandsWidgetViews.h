#pragma once

#include "settings/WidgetCatalogue.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tessarine::settings {
class WidgetRegistrar;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::strip {
class SymbolView;
}

namespace tessarine::palette {

// The commands widget's strip item: a terminal symbol whose click opens or closes the palette. It
// grows with the strip's scale, except in the configure window's preview.
class QuickCommandsMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSymbolPointSize = 17;

    QuickCommandsMenuBarView(settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                             std::function<void()> toggle, QWidget* parent = nullptr);
    double symbolPointSize() const;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyScale();

    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    std::function<void()> m_toggle;
    strip::SymbolView* m_symbol;
};

// The commands widget's page: how to open the palette and what it can do (static help).
class QuickCommandsWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickCommandsWidgetView(QWidget* parent = nullptr);
};

// The commands widget's strip item and page; the item toggles the shared palette.
void registerQuickCommandsWidgets(settings::WidgetRegistrar& registrar);

// The commands widget's catalogue row, from this folder's catalogue.json (built into the program).
std::vector<settings::WidgetCatalogueRow> quickCommandsCatalogueRows();

} // namespace tessarine::palette
