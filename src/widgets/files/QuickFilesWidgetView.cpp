/*
 * Builds the full view as one column: the help text, the button that opens a folder, and a stretch
 * that takes the remaining height. All of this happens in the constructor; afterwards a click on
 * the button does the work.
 */
#include "widgets/files/QuickFilesWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/QuickFilesSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

QuickFilesWidgetView::QuickFilesWidgetView(QuickFilesViewServices services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickFilesWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(quickFilesHowTo(), this));
    // The copied services hold references, so the store they name must outlive this button.
    layout->addWidget(makeOpenFilesButton(this, [services] { openFiles(services); }));
    layout->addStretch(1);
}

} // namespace tessarine::widgets::files

#include "moc_QuickFilesWidgetView.cpp"
