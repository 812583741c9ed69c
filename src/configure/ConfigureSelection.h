#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessarine::configure {

// The two values the configure window's columns share: the sidebar selection (none, "focusgroups",
// "settings" or a bare widget id) and the focus group the focus-groups page edits. The root view owns
// it; the sidebar, the page and the preview bind to it.
class ConfigureSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> selectedWidgetId() const { return m_selectedWidgetId; }
    void setSelectedWidgetId(const std::optional<QString>& id)
    {
        if (m_selectedWidgetId == id)
            return;
        m_selectedWidgetId = id;
        emit selectedWidgetIdChanged();
    }

    std::optional<QString> editingFocusGroupId() const { return m_editingFocusGroupId; }
    void setEditingFocusGroupId(const std::optional<QString>& id)
    {
        if (m_editingFocusGroupId == id)
            return;
        m_editingFocusGroupId = id;
        emit editingFocusGroupIdChanged();
    }

signals:
    void selectedWidgetIdChanged();
    void editingFocusGroupIdChanged();

private:
    std::optional<QString> m_selectedWidgetId;
    std::optional<QString> m_editingFocusGroupId;
};

} // namespace tessarine::configure
