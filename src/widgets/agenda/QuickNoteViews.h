#pragma once

#include "strip/SymbolView.h"

#include "widgets/agenda/QuickNoteManager.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::agenda {

using strip::SymbolView;

struct QuickNoteViewServices {
    QuickNoteManager& manager;
    settings::WidgetSettingsStore& store;
    // Puts text on the clipboard (the system clipboard by default).
    std::function<void(const QString&)> copyText;
};

// The character limit of a note as the views apply it: "quicknote.maxCharacters" held to 1...2000.
qint64 noteCharacterLimit(const settings::WidgetSettingsStore& store);
// The input's text cut to the limit, or none when it is within it.
std::optional<QString> limitNoteInput(const QString& text, const settings::WidgetSettingsStore& store);

// The note input: wraps and grows from one to four lines; Return submits.
class NoteInputField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteInputField(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The popover and the widget's full view: the input (with the keyboard) and the notes, each with copy
// and delete.
class QuickNoteWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickNoteWidgetView(QuickNoteViewServices services, QWidget* parent = nullptr);

    // max(1, min("quicknote.maxCount", 50)).
    qint64 effectiveMaxNotes() const;
    NoteInputField* inputField() const { return m_input; }
    QPushButton* addButton() const { return m_add; }
    QLabel* emptyLabel() const { return m_empty; }
    // The rows shown, newest first.
    QList<QWidget*> rows() const { return m_rows; }
    void submitNote();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void inputChanged();

    QuickNoteViewServices m_services;
    NoteInputField* m_input = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<QWidget*> m_rows;
};

// The strip item: the pencil symbol and, when wanted, the newest note on one line.
class QuickNoteMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{280, 280};

    QuickNoteMenuBarView(QuickNoteViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~QuickNoteMenuBarView() override;

    std::optional<QuickNoteItem> firstNote() const;
    double scale() const;
    // min(max(8 x characters + 20, 96), 420) points.
    int previewMaximumWidth() const;
    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    void closePopover() { setShowPopover(false); }
    QWidget* popover() const;
    SymbolView* icon() const { return m_icon; }
    QLabel* previewLabel() const { return m_preview; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void redraw();
    void updatePopover();

    QuickNoteViewServices m_services;
    bool m_inPreview;
    bool m_showPopover = false;
    SymbolView* m_icon = nullptr;
    QLabel* m_preview = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::agenda
