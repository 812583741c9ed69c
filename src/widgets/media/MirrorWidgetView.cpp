/*
 * Builds the mirror's settings page: a caption on how to open the preview, and a section with the
 * flip toggle and its explanation. All the work happens in the constructor; afterwards the toggle
 * acts on the mirrorHorizontally setting through its model.
 */
#include "widgets/media/MirrorWidgetView.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::media {

// The store is used during construction to get the setting's model and is not kept as a member.
MirrorWidgetView::MirrorWidgetView(settings::WidgetSettingsStore& store, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mirrorWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings::makeCaption(
        QStringLiteral("Click the camera icon in the strip to open a live preview. Tessarine uses the camera only "
                       "while the preview is open."),
        this));
    QGroupBox* preview = settings::makeSection(QStringLiteral("Preview"), this);
    // The popover listens to this same setting with onChange(), so the two widgets need no link to
    // each other.
    settings::addRow(preview, settings::makeToggle(QStringLiteral("Flip like a mirror"),
                                                   mirrorSettings::mirrorHorizontally.model(store), "value", preview));
    settings::addRow(
        preview,
        settings::makeCaption(QStringLiteral("When on, the preview is mirrored horizontally so it feels like looking "
                                             "into a mirror. Turn off to see the camera\u2019s normal left\u2013right "
                                             "orientation."),
                              preview));
    layout->addWidget(preview);
    // Without the stretch a tall page would spread its spare height over the caption and the
    // section.
    layout->addStretch(1);
}

} // namespace tessarine::widgets::media

#include "moc_MirrorWidgetView.cpp"
