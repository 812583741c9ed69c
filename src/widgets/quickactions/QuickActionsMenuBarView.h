#pragma once

#include "settings/TessarineWidget.h"
#include "strip/KeyedWidgets.h"
#include "widgets/quickactions/QuickActionRecords.h"
#include "widgets/quickactions/QuickActionsPopoverContent.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QToolButton>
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
    // The most action symbols the strip lays out: a strip is one row across a screen. The application's
    // icon opens the popover, whose list holds every action.
    static constexpr qsizetype kMaxBarButtons = 50;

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
    QToolButton* makeAppButton(const QuickActionApp& app);
    QToolButton* makeActionButton(const QuickActionShortcut& shortcut);
    QToolButton* makeBoltButton();
    void drawSymbol(QToolButton* button, const QString& icon, bool lone);

    QuickActionManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    QToolButton* m_appButton = nullptr;
    QToolButton* m_boltButton = nullptr;
    QList<QToolButton*> m_actionButtons;
    strip::KeyedWidgets<QToolButton> m_buttons;
    std::optional<QuickActionApp> m_leadApp;
    QList<QuickActionShortcut> m_barShortcuts;
    QColor m_symbolColor;
    int m_symbolSide = 0;
    bool m_showPopover = false;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::quickactions
