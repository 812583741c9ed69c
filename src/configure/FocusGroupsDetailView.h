#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace tessarine::configure {

class ConfigureSelection;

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
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_widgetsHeading = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QPushButton*> m_cards;
    int m_columns = 0;
};

} // namespace tessarine::configure
