#pragma once

#include "settings/TessarineWidget.h"
#include "widgets/quickactions/QuickActionRecords.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::quickactions {

class QuickActionManager;

// An action's symbol as a picture of `side` pixels; a name the symbol table lacks draws nothing, so
// the button keeps its place and still works.
QPixmap quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// One action in the popover: its symbol, its title, and what it does in small secondary text, on a
// faint rounded background. A click runs the action.
class QuickActionPopoverRow : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionPopoverRow(const QuickActionShortcut& shortcut, QWidget* parent = nullptr);
    QString titleText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

// The popover's content: the in-front application's actions as rows, or a hint why there are none.
class QuickActionsPopoverContent : public QWidget {
    Q_OBJECT
public:
    QuickActionsPopoverContent(QuickActionManager& manager, std::function<void()> onDismiss, QWidget* parent = nullptr);

    QString heading() const;
    // The hint under the heading, empty while rows are shown.
    QString hint() const;
    QList<QuickActionPopoverRow*> rows() const { return m_rows; }

private:
    void rebuild();

    QuickActionManager& m_manager;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_hint = nullptr;
    QList<QuickActionPopoverRow*> m_rows;
};

// The quick actions strip item: the in-front configured application's icon and one symbol button per
// action, or a lone bolt when that application has no actions or none is configured. The icon or
// the bolt opens the popover; an action symbol runs its action at once.
class QuickActionsMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopoverWidth = 240;
    static constexpr int kPopoverHeight = 200;
    static constexpr int kAppIconSide = 24;
    static constexpr double kSymbolPointSize = 17;

    QuickActionsMenuBarView(QuickActionManager& manager, settings::WidgetSettingsStore& store,
                            const settings::StripViewContext& context, QWidget* parent = nullptr);
    ~QuickActionsMenuBarView() override;

    // The in-front application's actions, or none.
    QList<QuickActionShortcut> shortcuts() const;
    double symbolScale() const;
    int symbolSide() const;

    QToolButton* appButton() const { return m_appButton; }
    QToolButton* boltButton() const { return m_boltButton; }
    QList<QToolButton*> actionButtons() const { return m_actionButtons; }

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    strip::StripPopover* popover() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void updatePopover();
    QToolButton* makeButton(const QString& name);

    QuickActionManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    QToolButton* m_appButton = nullptr;
    QToolButton* m_boltButton = nullptr;
    QList<QToolButton*> m_actionButtons;
    bool m_showPopover = false;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::quickactions
