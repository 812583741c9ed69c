#pragma once

#include "configure/ConfigureServices.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;

namespace tessarine::strip {
template <typename Item>
class KeyedListModel;
}

namespace tessarine::configure {

class ConfigureSelection;

// A group as its chip on the page shows it.
struct FocusGroupChip {
    QString id;
    QString name;
    bool active = false;
    bool selected = false;
    bool operator==(const FocusGroupChip&) const = default;
};

// The focus groups page: chips to pick, add, rename and delete groups, and a grid of widget cards
// that put widgets into the edited group or take them out. With focus groups off, only a hint.
// It never changes which group is active.
class FocusGroupsDetailView : public QWidget {
    Q_OBJECT
public:
    // Asks for a new name given the current one; none when cancelled.
    using RenamePrompt = std::function<std::optional<QString>(const QString& currentName)>;

    FocusGroupsDetailView(ConfigureServices& services, ConfigureSelection& selection, QWidget* parent = nullptr);

    void setRenamePrompt(RenamePrompt prompt) { m_renamePrompt = std::move(prompt); }
    // The edited group id: the selection's, else the active one.
    QString editedGroupId() const;

    // The actions of a chip's context menu ("Rename...", and "Delete" while more than one group exists).
    QMenu* makeChipMenu(const QString& groupId, QWidget* parent);
    void addGroup();
    void renameGroup(const QString& groupId);

    static std::optional<QString> askForName(QWidget* parent, const QString& currentName);

    // The chips, one row of a list view each: their texts in order, and the row of a group's chip
    // (invalid when the group has none).
    QListView* chipList() const { return m_chips; }
    QStringList chipTexts() const;
    QModelIndex chipIndex(const QString& groupId) const;

    // Widest a group name is drawn on a chip or in the rename dialog; longer ones are elided.
    static constexpr int kChipNameWidth = 220;
    static constexpr int kHeadingWidth = 480;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildChips();
    void refreshCards();
    void layoutCards();

    ConfigureServices& m_services;
    ConfigureSelection& m_selection;
    RenamePrompt m_renamePrompt;
    QLabel* m_hint = nullptr;
    QWidget* m_editor = nullptr;
    QListView* m_chips = nullptr;
    strip::KeyedListModel<FocusGroupChip>* m_chipModel = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_widgetsHeading = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QPushButton*> m_cards;
    int m_columns = 0;
};

} // namespace tessarine::configure
