#include "configure/WidgetSections.h"

#include "settings/FormControls.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlatformWords.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::configure {

using settings::WidgetSettingsStore;

namespace {

QVBoxLayout* columnLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

} // namespace

// --- Clipboard -----------------------------------------------------------------------------------------

ClipboardSettingsSection::ClipboardSettingsSection(WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    const auto bare = [](qint64 value) { return QString::number(value); };

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Collapse clipboard"), &store, "clipboardCollapsed"));
    auto* magnify = settings::makeToggle(QStringLiteral("Magnify items on hover"), &store, "clipboardMagnifyOnHover");
    settings::addRow(display, magnify);
    layout->addWidget(display);

    auto* strip = settings::makeSection(QStringLiteral("Strip"), this);
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("photo"), QStringLiteral("Image thumbnails"), &store,
                                 "clipboardWidgetImageCount", 1, 20, 1, bare));
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("paintpalette"), QStringLiteral("Color swatches"), &store,
                                 "clipboardWidgetColorCount", 1, 20, 1, bare));
    settings::addRow(strip, settings::makeCaption(QStringLiteral("How many image and color items appear as separate icons in the "
                                             "strip. Other types use one icon per category.")));
    layout->addWidget(strip);

    auto* limits = settings::makeSection(QStringLiteral("History limits"), this);
    settings::addRow(limits, settings::makeCaption(QStringLiteral(
                       "Right-click a clipboard icon to open the popover; each type lists up to this many items.")));
    const struct {
        const char* title;
        const char* symbol;
        const char* property;
    } rows[] = {
        {"Images", "photo", "clipboardCountImages"},
        {"Colors", "paintpalette", "clipboardCountColors"},
        {"Files", "folder", "clipboardCountFiles"},
        {"Links", "link", "clipboardCountLinks"},
        {"Code", "chevron.left.forwardslash.chevron.right", "clipboardCountCode"},
        {"Emails", "envelope", "clipboardCountEmails"},
        {"Addresses", "mappin", "clipboardCountAddresses"},
        {"Tables", "tablecells", "clipboardCountTables"},
        {"Text", "doc.text", "clipboardCountTexts"},
    };
    for (const auto& row : rows) {
        settings::addRow(limits, settings::makeStepperRow(QString::fromLatin1(row.symbol), QString::fromLatin1(row.title), &store,
                                      row.property, 0, 20, 1, bare));
    }
    layout->addWidget(limits);
    layout->addStretch(1);

    auto refresh = [magnify, &store] { magnify->setVisible(!store.clipboardCollapsed()); };
    refresh();
    settings::watchProperty(&store, "clipboardCollapsed", this, refresh);
}

} // namespace tessarine::configure
