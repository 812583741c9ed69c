// The file widgets' settings with behaviour of their own: the drives' item count, written as given and
// read back into 5...50, and the quick files' folder toggles.

#include "FilesFixture.h"

#include <QSignalSpy>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

class FilesSettingsTest : public FilesTest {};

TEST_F(FilesSettingsTest, DrivesItemCountIsWrittenAsGivenAndReadBackClamped)
{
    // Goes straight into the defaults before settings() first builds the store, so the store meets
    // 3 as a value from an earlier run.
    defaults->setInteger("drives.itemCount", 3);
    EXPECT_EQ(drivesSettings::itemCount.get(settings()), 5) << "a stored value is read into 5...50";
    EXPECT_EQ(defaults->integer("drives.itemCount"), 3) << "reading writes nothing";

    drivesSettings::itemCount.set(settings(), 80);
    EXPECT_EQ(defaults->integer("drives.itemCount"), 80);
    EXPECT_EQ(drivesSettings::itemCount.get(settings()), 80) << "the store keeps what was written";
    EXPECT_EQ(drivesSettings::effectiveItemCount(settings()), 50);

    // A second store over the same defaults holds nothing of what was set through the first. It
    // has to read the written 80, and so returns 50 where the first store still answers 80.
    tessarine::settings::WidgetSettingsStore next(*defaults, center, secrets);
    EXPECT_EQ(drivesSettings::itemCount.get(next), 50);
}

TEST_F(FilesSettingsTest, FolderTogglesDefaultToShownAndAnnounceTheirKey)
{
    QSignalSpy changed(&settings(), &tessarine::settings::WidgetSettingsStore::settingChanged);
    for (const auto* shown : {&quickFilesSettings::showDocuments, &quickFilesSettings::showDownloads,
                              &quickFilesSettings::showDesktop, &quickFilesSettings::showScreenshots}) {
        SCOPED_TRACE(shown->key().toStdString());
        EXPECT_TRUE(shown->get(settings()));
        EXPECT_FALSE(defaults->contains(shown->key())) << "a default is not written";
        shown->set(settings(), false);
        // The fallback is true, so a key that was never written would fail here instead of passing
        // as false.
        EXPECT_EQ(defaults->boolValue(shown->key(), true), false);
        ASSERT_FALSE(changed.isEmpty());
        // Taking the signal out of the spy keeps it from answering for the next toggle, whose own
        // change has to be announced.
        EXPECT_EQ(changed.takeLast().at(0).toString(), shown->key());
    }
}

} // namespace
