/*
 * Builds the clipboard's settings form in one pass: a display section, a strip section and a
 * section of history limits. Each control is bound to a model of its setting over the store handed
 * in, so the page keeps no values of its own and has no save step. The one link between controls
 * is that the magnify toggle is shown or hidden as the collapsed setting changes.
 */
#include "widgets/desk/ClipboardSettingsPage.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/ClipboardSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

// The store is kept by reference in the refresh callback below as well as in the models, so it
// must outlive the page.
ClipboardSettingsPage::ClipboardSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Shows a stepper's value as the plain number, with no unit; all the steppers on this page
    // share it.
    const auto bare = [](qint64 value) { return QString::number(value); };

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Collapse clipboard"),
                                                   clipboardSettings::collapsed.model(store), "value"));
    // Kept in a variable, unlike the other controls, because refresh needs it again after the form
    // is built.
    auto* magnify = settings::makeToggle(QStringLiteral("Magnify items on hover"),
                                         clipboardSettings::magnifyOnHover.model(store), "value");
    settings::addRow(display, magnify);
    layout->addWidget(display);

    auto* strip = settings::makeSection(QStringLiteral("Strip"), this);
    // The bounds here are 1 and 20, so the strip's image and color counts do not go down to 0 from
    // this page, while the history limits below do.
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("photo"), QStringLiteral("Image thumbnails"),
                                                     clipboardSettings::widgetImageCount.model(store), "value", 1, 20,
                                                     1, bare));
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("paintpalette"), QStringLiteral("Color swatches"),
                                                     clipboardSettings::widgetColorCount.model(store), "value", 1, 20,
                                                     1, bare));
    settings::addRow(strip, settings::makeCaption(QStringLiteral("How many image and color items appear as separate "
                                                                 "icons in the strip. Other types use one icon per "
                                                                 "category.")));
    layout->addWidget(strip);

    auto* limits = settings::makeSection(QStringLiteral("History limits"), this);
    settings::addRow(limits,
                     settings::makeCaption(QStringLiteral(
                         "Right-click a clipboard icon to open the popover; each type lists up to this many items.")));
    // The rows appear in this order, which differs from the order in categoryCounts; the two lists
    // are independent. A new category needs a row here as well as an entry there, or it has a
    // count that this page cannot change.
    const struct {
        const char* title;
        const char* symbol;
        const settings::DeclaredSetting<qint64>* count;
    } rows[] = {
        {"Images", "photo", &clipboardSettings::countImages},
        {"Colors", "paintpalette", &clipboardSettings::countColors},
        {"Files", "folder", &clipboardSettings::countFiles},
        {"Links", "link", &clipboardSettings::countLinks},
        {"Code", "chevron.left.forwardslash.chevron.right", &clipboardSettings::countCode},
        {"Emails", "envelope", &clipboardSettings::countEmails},
        {"Addresses", "mappin", &clipboardSettings::countAddresses},
        {"Tables", "tablecells", &clipboardSettings::countTables},
        {"Text", "doc.text", &clipboardSettings::countTexts},
    };
    // A limit of 0 is allowed here. For images it also empties the image part of
    // ClipboardWidgetView, which takes the smaller of this limit and the thumbnail count.
    for (const auto& row : rows) {
        settings::addRow(limits,
                         settings::makeStepperRow(QString::fromLatin1(row.symbol), QString::fromLatin1(row.title),
                                                  row.count->model(store), "value", 0, 20, 1, bare));
    }
    layout->addWidget(limits);
    // Takes up spare height, so the sections stay together at the top of a tall window.
    layout->addStretch(1);

    // Magnifying has nothing to act on while the clipboard is collapsed to one icon.
    auto refresh = [magnify, &store] { magnify->setVisible(!clipboardSettings::collapsed.get(store)); };
    // Sets the starting visibility from the stored value; the subscription on the next line
    // handles later changes.
    refresh();
    clipboardSettings::collapsed.onChange(store, this, refresh);
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardSettingsPage.cpp"
