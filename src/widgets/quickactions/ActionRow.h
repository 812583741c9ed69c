/*
 * Edits one quick action through several widgets that share a single held copy of it, m_shortcut.
 * Edits leave through the update callback as whole actions, and values from outside come in
 * through setShortcut, so the row and its owner exchange copies and never a shared record. The
 * symbol is chosen either from the preset names or through a separate popover with a text field.
 * The widget accessors hand out the row's own parts, which callers can drive directly.
 */
#pragma once

#include "platform/x11/KeyInjector.h"
#include "widgets/quickactions/BoxedField.h"
#include "widgets/quickactions/KeyRecorderButton.h"
#include "widgets/quickactions/QuickActionRecords.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QComboBox;
class QKeyEvent;
class QToolButton;

namespace tessarine::widgets::quickactions {

class ResignableTextField;

// One action on the settings page, always editable: its title, symbol, type and the type's own
// editor (key recorder, menu path or shell command), and a delete button. Every change is handed out
// at once as an edited copy of the action.
class ActionRow : public QWidget {
    Q_OBJECT
public:
    // Inline statics, so one list serves each source file that includes this header. They are
    // built while the program starts up, so another file's static initialiser must not count on
    // them being filled.
    static inline const QStringList kPresetSymbols{QStringLiteral("doc.fill"),
                                                   QStringLiteral("magnifyingglass"),
                                                   QStringLiteral("arrow.uturn.backward"),
                                                   QStringLiteral("arrow.uturn.forward"),
                                                   QStringLiteral("square.and.arrow.down"),
                                                   QStringLiteral("printer.fill"),
                                                   QStringLiteral("scissors"),
                                                   QStringLiteral("doc.on.doc"),
                                                   QStringLiteral("command"),
                                                   QStringLiteral("bolt.fill"),
                                                   QStringLiteral("star.fill"),
                                                   QStringLiteral("heart.fill")};
    // Equal to none of the twelve presets, so it can stand in the same list as a marker without
    // being taken for a symbol name.
    static inline const QString kCustomSymbol = QStringLiteral("__custom__");

    // onUpdate receives the edited action, but onRemove receives nothing: the caller has to bind
    // into it which action is to go.
    ActionRow(const QuickActionApp& app, const QuickActionShortcut& shortcut,
              std::function<void(const QuickActionShortcut&)> onUpdate, std::function<void()> onRemove,
              QWidget* parent = nullptr);

    // A new value of the action from the store: the fields follow it.
    void setShortcut(const QuickActionShortcut& shortcut);
    // A reference to the row's own copy; take a value if it has to outlast the row or its next
    // change.
    const QuickActionShortcut& shortcut() const { return m_shortcut; }

    QStringList symbolChoices() const;
    QString selectedSymbol() const;
    void setSelectedSymbol(const QString& name);
    void applyCustomSymbol();
    void toggleRecording();
    bool isRecording() const;
    bool showsCustomIconPopover() const;

    ResignableTextField* titleField() const { return m_title; }
    QComboBox* symbolPicker() const { return m_symbolPicker; }
    QComboBox* typePicker() const { return m_typePicker; }
    KeyRecorderButton* keyRecorder() const { return m_recorder; }
    ResignableTextField* menuPathField() const { return m_menuPath; }
    QToolButton* deleteButton() const { return m_delete; }
    QWidget* customIconPopover() const { return m_customPopover; }
    ResignableTextField* customIconField() const { return m_customField; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The change comes as a function on a mutable action, so a caller touches just the members it
    // edits and the others travel along as they were.
    void applyEdit(const std::function<void(QuickActionShortcut&)>& edit);
    void refreshSymbolPicker();
    void refreshTypeEditor();
    void openCustomIconPopover();

    // Held by value: a later change to the application's record does not reach this row, since
    // setShortcut brings in the action alone.
    QuickActionApp m_app;
    QuickActionShortcut m_shortcut;
    std::function<void(const QuickActionShortcut&)> m_onUpdate;
    std::function<void()> m_onRemove;
    QString m_icon;
    QString m_customIconName;

    ResignableTextField* m_title = nullptr;
    QComboBox* m_symbolPicker = nullptr;
    QComboBox* m_typePicker = nullptr;
    KeyRecorderButton* m_recorder = nullptr;
    BoxedField* m_menuPathBox = nullptr;
    ResignableTextField* m_menuPath = nullptr;
    BoxedField* m_shellCommandBox = nullptr;
    ResignableTextField* m_shellCommand = nullptr;
    QToolButton* m_delete = nullptr;
    QFrame* m_customPopover = nullptr;
    ResignableTextField* m_customField = nullptr;
};

} // namespace tessarine::widgets::quickactions
