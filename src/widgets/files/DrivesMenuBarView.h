/*
 * Declares the drives item of the strip, which keeps its own copy of the volume list so that
 * icons, slots and the open popover are matched against the same list between two rebuilds.
 */
#pragma once

#include "widgets/files/ClickCatcher.h"
#include "strip/KeyedWidgets.h"
#include "strip/SymbolView.h"
#include "widgets/files/DrivesViews.h"

class QHBoxLayout;

namespace tessarine::widgets::files {

// The strip item: one icon per listed volume, or the placeholder symbol for the root volume.
class DrivesMenuBarView : public QWidget {
    Q_OBJECT
public:
    DrivesMenuBarView(DrivesViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~DrivesMenuBarView() override;
    QList<QUrl> shownVolumes() const { return m_volumes; }
    bool showPopover() const { return m_showPopover; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    ClickCatcher* clickCatcher() const { return m_catcher; }
    // In row order, with the placeholder first while there is one.
    QList<QWidget*> icons() const
    {
        QList<QWidget*> shown = m_volumeIcons.widgets();
        if (m_placeholder)
            shown.prepend(m_placeholder);
        return shown;
    }
    QSize popoverSize() const;

    void leftClick(const QUrl& volumeURL);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void updateAnchor();

    DrivesViewServices m_services;
    // Keeps the placeholder symbol at its base size, whatever the strip's scale.
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    // Keyed by each volume's local path, so an icon survives a rebuild while its volume stays
    // listed.
    strip::KeyedWidgets<QWidget> m_volumeIcons;
    strip::SymbolView* m_placeholder = nullptr;
    QList<QUrl> m_volumes;
    ClickCatcher* m_catcher = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    bool m_showPopover = false;
    // Set while a popover is wanted and cleared along with m_showPopover.
    std::optional<QUrl> m_popoverVolume;
};

} // namespace tessarine::widgets::files
