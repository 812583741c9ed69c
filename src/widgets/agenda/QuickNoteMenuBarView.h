/*
 * Declares the strip item that shows the newest quick note and toggles a popover on a click. The
 * private redraw() derives the visible state from the services, while m_showPopover is the one
 * piece of state that clicks change.
 */
#pragma once

#include "widgets/agenda/QuickNoteViewServices.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// The strip item: the pencil symbol and, when wanted, the newest note on one line.
class QuickNoteMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{280, 280};

    QuickNoteMenuBarView(QuickNoteViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~QuickNoteMenuBarView() override;

    // A copy of the newest note, or nothing when the list is empty.
    std::optional<QuickNoteItem> firstNote() const;
    double scale() const;
    // min(max(8 x characters + 20, 96), 420) points.
    int previewMaximumWidth() const;
    bool showPopover() const { return m_showPopover; }
    // Does nothing when the state is already as asked.
    void setShowPopover(bool show);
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
    // When true, scale() gives 1.0 instead of the store's scale.
    bool m_inPreview;
    bool m_showPopover = false;
    SymbolView* m_icon = nullptr;
    QLabel* m_preview = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::agenda
