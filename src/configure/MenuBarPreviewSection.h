#pragma once

#include "configure/ConfigureServices.h"
#include "configure/PreviewStrip.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;

namespace tessarine::platform {
class ObserverToken;
}

namespace tessarine::configure {

class PreviewStrip;

// The live strip preview across the top of the configure window: one focus group's widgets, each drawn
// by its own strip view in preview mode, with the strip's separators, spacing and backgrounds, on a
// backdrop that follows the desktop's light or dark look. Dragging an item sideways reorders the
// group; an item's "Remove" menu entry takes it out.
class MenuBarPreviewSection : public QWidget {
    Q_OBJECT
public:
    // `menuBarIsDark` samples the desktop's look; light when empty.
    MenuBarPreviewSection(ConfigureServices& services, std::function<bool()> menuBarIsDark = {},
                          QWidget* parent = nullptr, PreviewStrip::Build build = PreviewStrip::Build::atOnce);
    ~MenuBarPreviewSection() override;

    QString focusGroupId() const { return m_focusGroupId; }
    void setFocusGroupId(const QString& id);

    bool isDark() const { return m_dark; }
    PreviewStrip* strip() const { return m_strip; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Reads the look again: the window says when its own look changed, which may come after the
    // application's palette (and with it this view's) has already changed.
    void sampleAppearance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ConfigureServices& m_services;
    std::function<bool()> m_menuBarIsDark;
    QString m_focusGroupId;
    QScrollArea* m_scroll = nullptr;
    PreviewStrip* m_strip = nullptr;
    bool m_dark = false;
    std::unique_ptr<platform::ObserverToken> m_appearanceToken;
};

} // namespace tessarine::configure
