#pragma once

#include "widgets/quickactions/QuickActionRecords.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QFileDialog;
class QLabel;
class QMenu;
class QToolButton;

namespace tessarine::widgets::quickactions {

// One configured application on the page: its picture (the only part that reacts to a click) and
// its name, on an accent-tinted card while selected; a context menu sets or removes its picture and
// removes it.
class ActionsAppIconView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onRemove;
        std::function<void(const QString& imagePath)> onSetIcon;
        std::function<void()> onRemoveIcon;
    };
    ActionsAppIconView(const QuickActionApp& app, const QIcon& picture, bool isSelected, Actions actions,
                       QWidget* parent = nullptr);

    // Every tile is this size, so a strip of them is counted rather than laid out.
    static constexpr int kWidth = 72 + 16;
    static constexpr int kHeight = 8 + 48 + 4 + 28 + 8;

    const QuickActionApp& app() const { return m_app; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QToolButton* pictureButton() const { return m_picture; }
    QString nameText() const;
    // The context menu's entries as they would show now (titles, "-" for the divider).
    QStringList menuTitles() const;
    QMenu* makeMenu();
    QFileDialog* openIconPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QuickActionApp m_app;
    bool m_selected;
    Actions m_actions;
    QToolButton* m_picture = nullptr;
    QLabel* m_name = nullptr;
};

} // namespace tessarine::widgets::quickactions
