/*
 * Builds the form on which a user edits the git widget's settings and keeps it in step with the
 * settings store. Control runs in a circle: a control writes to the store, the store reports the
 * change, and the handlers connected at the end of the constructor redraw the folder rows and the
 * app name from what is stored. The methods that add, remove or choose something therefore leave
 * those rows and that label alone. Adding or removing a folder also runs the callback given to the
 * constructor, after the store has been written. The store is held by reference and must outlive
 * the page.
 */
#include "widgets/git/GitSettingsPage.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "strip/EntryCache.h"
#include "strip/TextRowList.h"
#include "settings/SettingDeclaration.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitOutput.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::git {

using settings::addRow;
using settings::makeCaption;
using settings::makeSection;
using settings::makeToggle;

namespace {

// Blocks in the dialog's own event loop until the user closes it. A cancelled dialog gives an
// empty text, which browseForFolder() takes as no change.
QString chooseFolderWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly takes effect only in Directory mode, so the two settings belong together.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Starts among the system-wide desktop entries, but the second filter lets the user pick any
// existing file, so the result need not end in ".desktop".
QString chooseAppWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")});
    dialog.setDirectory(QStringLiteral("/usr/share/applications"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// A text field that writes a text property on every change (a credential: once, when editing ends)
// and shows the property's changes.
QLineEdit* makeBoundField(const QString& placeholder, QObject* model, const char* property, QWidget* parent,
                          bool commitWhenEditingEnds = false)
{
    auto* field = new QLineEdit(parent);
    // A declared setting's model names the field after the setting, as the store's own properties do.
    field->setObjectName(qobject_cast<const settings::SettingModel*>(model) ? model->objectName()
                                                                            : QString::fromLatin1(property));
    field->setPlaceholderText(placeholder);
    settings::nameAfterPlaceholder(field);
    // An equal text is skipped because setText() would reset the cursor and the selection. A field
    // being edited is skipped so that a change from elsewhere doesn't overwrite half-typed text.
    auto show = [field, model, property] {
        const QString value = model->property(property).toString();
        if (field->text() != value && !settings::isEditing(field))
            field->setText(value);
    };
    show();
    // The lambdas keep the bare property pointer, not a copy of the name, so callers must pass a
    // text that lives as long as the field, such as a string literal.
    settings::watchProperty(model, property, field, show);
    if (commitWhenEditingEnds) {
        // Every write of a credential goes to the keyring.
        settings::commitWhenEditingEnds(field, model,
                                        [model, property](const QString& text) { model->setProperty(property, text); });
    } else {
        // textEdited fires for the user's typing but not for setText(), so a value put in by
        // show() isn't written back to the model.
        QObject::connect(field, &QLineEdit::textEdited, model,
                         [model, property](const QString& text) { model->setProperty(property, text); });
    }
    return field;
}

} // namespace

// An empty chooser falls back to the matching file dialog; passing one lets a caller supply a path
// without opening a dialog. The widgets are created before the store's handlers are connected and
// first run, because those handlers reach the widgets through member pointers.
GitSettingsPage::GitSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> foldersChanged,
                                 QWidget* parent, ChoosePath chooseFolder, ChoosePath chooseApp)
    : QWidget(parent)
    , m_store(store)
    , m_foldersChanged(std::move(foldersChanged))
    , m_askForFolder(chooseFolder ? std::move(chooseFolder) : ChoosePath(chooseFolderWithDialog))
    , m_askForApp(chooseApp ? std::move(chooseApp) : ChoosePath(chooseAppWithDialog))
{
    setObjectName(QStringLiteral("gitSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Watched folders.
    QGroupBox* folders = makeSection(QStringLiteral("Watched Folders"), this);
    addRow(folders, makeCaption(QStringLiteral("Add folders where you store git repositories. Use Browse to grant "
                                               "access\u2014repos will be discovered automatically."),
                                folders));
    strip::TextRowLook look;
    look.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Eliding in the middle keeps both the start of the path and the folder's own name readable.
    look.elide = Qt::ElideMiddle;
    look.removeSymbol = QStringLiteral("minus.circle.fill");
    look.removeColor = QColor(220, 53, 47);
    look.removeSize = 16;
    m_folderRows = new strip::TextRowList(look, folders);
    m_folderRows->setObjectName(QStringLiteral("watchedFolders"));
    m_folderRows->setAccessibleName(QStringLiteral("Watched folders"));
    // The list reports a row position, which removeFolder() applies to the stored bookmarks, so
    // the rows must stay in stored order.
    m_folderRows->onRemove = [this](int position) { removeFolder(position); };
    addRow(folders, m_folderRows);
    auto* addRowWidget = new QWidget(folders);
    auto* addLayout = new QHBoxLayout(addRowWidget);
    addLayout->setContentsMargins(0, 0, 0, 0);
    m_newFolder = new QLineEdit(addRowWidget);
    m_newFolder->setObjectName(QStringLiteral("newFolderPath"));
    m_newFolder->setPlaceholderText(QStringLiteral("e.g. /home/name/Projects"));
    m_newFolder->setAccessibleName(QStringLiteral("Folder to add"));
    m_add = new QPushButton(QStringLiteral("Add"), addRowWidget);
    m_add->setObjectName(QStringLiteral("addFolderButton"));
    // The field starts empty and textChanged doesn't fire until that changes, so the button's
    // first state is set by hand.
    m_add->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), addRowWidget);
    browse->setObjectName(QStringLiteral("browseFolderButton"));
    addLayout->addWidget(m_newFolder, 1);
    addLayout->addWidget(m_add);
    addLayout->addWidget(browse);
    addRow(folders, addRowWidget);
    layout->addWidget(folders);
    // Blanks alone don't enable Add, in line with addTypedFolder(), which ignores a text that is
    // empty once trimmed.
    connect(m_newFolder, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &GitSettingsPage::addTypedFolder);
    connect(browse, &QPushButton::clicked, this, &GitSettingsPage::browseForFolder);

    // The Git app.
    QGroupBox* tool = makeSection(QStringLiteral("Git tool"), this);
    // This toggle also governs the two buttons below it: refreshApp() disables both while the
    // setting is off.
    addRow(tool, makeToggle(QStringLiteral("Use a Git app"), gitSettings::usesTool.model(m_store), "value", tool));
    auto* appRow = new QWidget(tool);
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(10);
    m_appName = new QLabel(appRow);
    // The app's name is shown literally. Under the default automatic format Qt would render a name
    // containing markup as rich text.
    m_appName->setTextFormat(Qt::PlainText);
    m_appName->setObjectName(QStringLiteral("gitAppName"));
    m_chooseApp = new QPushButton(QStringLiteral("Choose\u2026"), appRow);
    m_chooseApp->setObjectName(QStringLiteral("chooseGitAppButton"));
    m_clearApp = new QPushButton(QStringLiteral("Clear"), appRow);
    m_clearApp->setObjectName(QStringLiteral("clearGitAppButton"));
    appLayout->addWidget(m_appName, 1);
    appLayout->addWidget(m_chooseApp);
    appLayout->addWidget(m_clearApp);
    addRow(tool, appRow);
    addRow(tool, makeCaption(QStringLiteral("When enabled, the Git widget shows your Git app\u2019s icon to open the "
                                            "selected repo."),
                             tool));
    layout->addWidget(tool);
    connect(m_chooseApp, &QPushButton::clicked, this, &GitSettingsPage::chooseGitApp);
    connect(m_clearApp, &QPushButton::clicked, this, &GitSettingsPage::clearGitApp);

    // Credentials.
    QGroupBox* credentials = makeSection(QStringLiteral("Push/Pull Credentials (HTTPS)"), this);
    addRow(credentials, makeCaption(QStringLiteral("For push/pull to work with GitHub over HTTPS, add your username "
                                                   "and Personal Access Token."),
                                    credentials));
    m_username =
        makeBoundField(QStringLiteral("GitHub username"), gitSettings::username.model(m_store), "value", credentials);
    addRow(credentials, m_username);
    // The token is bound to a property of the store itself, while the user name goes through a
    // declared setting's model. It is written once editing ends, not at each keystroke.
    m_token = makeBoundField(QStringLiteral("Personal Access Token"), &m_store, "gitToken", credentials,
                             /*commitWhenEditingEnds=*/true);
    m_token->setEchoMode(QLineEdit::Password);
    addRow(credentials, m_token);
    // This first text is replaced before the constructor returns, when showSecretNote() runs.
    m_secretNote = makeCaption(QStringLiteral("No secret service is running: the token is kept for this session only."),
                               credentials);
    m_secretNote->setObjectName(QStringLiteral("secretStorageNote"));
    addRow(credentials, m_secretNote);
    layout->addWidget(credentials);

    QGroupBox* display = makeSection(QStringLiteral("Display"), this);
    addRow(display,
           makeToggle(QStringLiteral("Show current branch"), gitSettings::showBranch.model(m_store), "value", display));
    addRow(display, makeToggle(QStringLiteral("Show ahead/behind"), gitSettings::showAheadBehind.model(m_store),
                               "value", display));
    addRow(display, makeToggle(QStringLiteral("Show changed file count"), gitSettings::showChangedCount.model(m_store),
                               "value", display));
    layout->addWidget(display);

    QGroupBox* actions = makeSection(QStringLiteral("Actions"), this);
    addRow(actions, makeToggle(QStringLiteral("Stage files"), gitSettings::stage.model(m_store), "value", actions));
    addRow(actions, makeToggle(QStringLiteral("Commit"), gitSettings::commit.model(m_store), "value", actions));
    addRow(actions, makeToggle(QStringLiteral("Tap ahead/behind to push/pull"), gitSettings::pushPull.model(m_store),
                               "value", actions));
    layout->addWidget(actions);
    layout->addStretch(1);

    using Store = settings::WidgetSettingsStore;
    // The rows follow the stored list whoever changes it, so a change made outside this page shows
    // up as well.
    gitSettings::watchedFolderBookmarks.onChange(m_store, this, [this] { rebuildFolders(); });
    // Both settings feed refreshApp(): the path decides the name, and the toggle decides whether
    // the buttons work.
    gitSettings::onAnyChange(m_store, this, {gitSettings::usesTool.key(), gitSettings::toolAppPath.key()},
                             [this] { refreshApp(); });
    // The Git app's name is read on a worker.
    connect(&strip::EntryCache::shared(), &strip::EntryCache::entriesChanged, this, [this] { refreshApp(); });
    // The note is visible just while secret storage is unavailable. The connection below keeps it
    // current if that changes while the page is open.
    auto showSecretNote = [this] {
        m_secretNote->setText(m_store.secretStorageNotice(QStringLiteral("the token")));
        m_secretNote->setVisible(!m_store.isSecretStorageAvailable());
    };
    connect(&m_store, &Store::secretStorageAvailableChanged, this, showSecretNote);
    // Fill the note, the rows and the app name once from the present state instead of waiting for
    // a first change.
    showSecretNote();
    rebuildFolders();
    refreshApp();
}

QStringList GitSettingsPage::folderRowTexts() const
{
    return m_folderRows->texts();
}

// Replaces all rows rather than patching them, so a row's position keeps matching its place in the
// path list. Each row carries the full path in all three fields; shortening is left to the list's
// middle elision.
void GitSettingsPage::rebuildFolders()
{
    QList<strip::TextRow> rows;
    for (const QString& path : gitSettings::watchedFolderPaths(m_store))
        rows.append(strip::TextRow{path, path, path});
    m_folderRows->setRows(rows);
}

// An unset path, a blank one and one whose file is gone all show "No app selected" in the
// placeholder colour.
void GitSettingsPage::refreshApp()
{
    const std::optional<QString> stored = gitSettings::toolAppPath.get(m_store);
    const QString trimmed = stored.value_or(QString()).trimmed();
    const bool exists = !trimmed.isEmpty() && QFileInfo::exists(trimmed);
    m_appName->setText(exists ? gitToolAppDisplayName(trimmed) : QStringLiteral("No app selected"));
    // In the roles of the window it shows in, so it follows the window's look: the application's own
    // palette need not be the configure window's.
    m_appName->setForegroundRole(exists ? QPalette::WindowText : QPalette::PlaceholderText);
    const bool uses = gitSettings::usesTool.get(m_store);
    m_chooseApp->setEnabled(uses);
    // Clear goes by the stored text, not by whether the file exists. For an app that was
    // uninstalled, the label says "No app selected" while Clear stays enabled, so the stale path
    // can still be removed.
    m_clearApp->setEnabled(uses && stored && !stored->isEmpty());
}

// Returns without storing anything if the path is already watched or no bookmark can be made for
// it. The duplicate check compares exact texts, which is why both callers tidy the path first.
void GitSettingsPage::addFolder(const QString& path)
{
    if (gitSettings::watchedFolderPaths(m_store).contains(path))
        return;
    const auto bookmark = platform::Bookmarks::createFromPath(path);
    if (!bookmark)
        return;
    QByteArrayList bookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    bookmarks.append(*bookmark);
    // The whole list is written back before the callback runs, so a callback that reads the store
    // finds the new folder.
    gitSettings::watchedFolderBookmarks.set(m_store, bookmarks);
    // Calling an empty std::function throws, so this test is what lets a caller pass no callback.
    if (m_foldersChanged)
        m_foldersChanged();
}

// With a home folder of /home/name, typing "Projects" gives "/home/name/Projects", while
// "/srv/code" gets no prefix. Typing "/srv/code/tool/.git" adds "/srv/code/tool", and
// "/srv/code/tool.git" adds "/srv/code".
void GitSettingsPage::addTypedFolder()
{
    const QString typed = m_newFolder->text().trimmed();
    if (typed.isEmpty())
        return;
    // A path that names neither the root nor the home folder is taken from the home folder.
    QString path = typed.startsWith(u'/') || typed.startsWith(u'~') ? typed : QDir::homePath() + u'/' + typed;
    path = standardizedPath(path);
    // suffix(), fileName() and path() work on the text of the path, so this step doesn't need the
    // folder to exist.
    const QFileInfo info(path);
    // A typed ".git" folder, or a folder named like a bare repository, stands for the folder holding it.
    if (info.suffix() == QStringLiteral("git") || info.fileName() == QStringLiteral(".git"))
        path = info.path();
    addFolder(path);
    // Clearing emits textChanged, which disables Add again.
    m_newFolder->clear();
}

void GitSettingsPage::browseForFolder()
{
    const QString chosen = m_askForFolder(this);
    // cleanPath() drops a trailing slash and resolves "." and ".." parts, so "/srv/code/" becomes
    // "/srv/code" and can match a stored path in addFolder().
    if (!chosen.isEmpty())
        addFolder(QDir::cleanPath(chosen));
}

// The position counts from 0. With three bookmarks, 0 to 2 remove one, while -1 or 3 leave the
// store untouched and don't run the callback.
void GitSettingsPage::removeFolder(int position)
{
    QByteArrayList bookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    if (position < 0 || position >= bookmarks.size())
        return;
    bookmarks.removeAt(position);
    gitSettings::watchedFolderBookmarks.set(m_store, bookmarks);
    if (m_foldersChanged)
        m_foldersChanged();
}

// A cancelled dialog leaves the stored app as it was. The label isn't set here, because the
// handler on the path setting calls refreshApp().
void GitSettingsPage::chooseGitApp()
{
    const QString chosen = m_askForApp(this);
    if (!chosen.isEmpty())
        gitSettings::setToolAppPath(m_store, chosen);
}

// Passes nullopt rather than an empty text. refreshApp() treats the two alike: no app is shown and
// Clear is disabled.
void GitSettingsPage::clearGitApp()
{
    gitSettings::setToolAppPath(m_store, std::nullopt);
}

} // namespace tessarine::widgets::git

#include "moc_GitSettingsPage.cpp"
