#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

class QVBoxLayout;

namespace tessarine::configure {

class ConfigureSelection;

// The right-hand page: follows the sidebar selection and shows the focus groups page, the strip settings
// page, one widget's header and settings, or a placeholder.
class WidgetSettingsPanel : public QWidget {
    Q_OBJECT
public:
    enum class PageKind { placeholder, focusGroups, stripSettings, widget };

    WidgetSettingsPanel(ConfigureServices& services, ConfigureSelection& selection, QWidget* parent = nullptr);

    // Which page a selection stands for; the two fixed ids are compared before any catalogue look-up.
    static PageKind pageKindFor(const std::optional<QString>& selection);
    PageKind pageKind() const { return m_kind; }
    QWidget* page() const { return m_page; }

private:
    void showSelection();

    ConfigureServices& m_services;
    ConfigureSelection& m_selection;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_page = nullptr;
    PageKind m_kind = PageKind::placeholder;
    std::optional<QString> m_shown;
    bool m_hasShown = false;
};

} // namespace tessarine::configure
