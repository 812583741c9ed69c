/*
 * Lays out the git widget's settings as grouped rows and binds them to named properties of the
 * settings store. Toggles and text fields are tied to their property directly, while folders and
 * the Git app go through methods that read the store, change the value and write it back. The
 * store's change signals then call rebuildFolders() and refreshApp(), which are the places where
 * the folder rows and the app's name are drawn. A change to the folder list also runs the callback
 * from the constructor once the store is written. The store is kept by reference, so it has to
 * outlive this widget.
 */
#include "widgets/git/GitSettingsView.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitOutput.h"
#include "widgets/git/GitToolApp.h"

#include <QApplication>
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

// Runs modally and returns after the user has closed the dialog. Anything but an accepted choice
// gives an empty text, which browseForFolder() ignores.
QString chooseFolderWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    // Qt honours ShowDirsOnly only in Directory mode, which the line above sets.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The dialog opens on the system's desktop entries, yet "All files" allows another existing file,
// so callers can't rely on a ".desktop" ending.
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
    // The property name doubles as the object name, so the token's field can be found as
    // "gitToken".
    field->setObjectName(QString::fromLatin1(property));
    field->setPlaceholderText(placeholder);
    // Leaves the field alone when the text already matches, as setText() would move the cursor,
    // and while the user is editing, so that an outside change can't wipe out unfinished typing.
    auto show = [field, model, property] {
        const QString value = model->property(property).toString();
        if (field->text() != value && !settings::isEditing(field))
            field->setText(value);
    };
    show();
    // The property name is captured as a pointer, so it must outlive the field; the calls below
    // pass string literals.
    settings::watchProperty(model, property, field, show);
    if (commitWhenEditingEnds) {
        // Every write of a credential goes to the keyring.
        settings::commitWhenEditingEnds(field, model,
                                        [model, property](const QString& text) { model->setProperty(property, text); });
    } else {
        // Listening to textEdited rather than textChanged breaks the loop: setText() in show()
        // doesn't emit it, so showing a stored value never writes it again.
        QObject::connect(field, &QLineEdit::textEdited, model,
                         [model, property](const QString& text) { model->setProperty(property, text); });
    }
    return field;
}

} // namespace

// A chooser left empty is replaced by the real file dialog, so a caller can pass a function that
// answers without a window. The handlers connected near the end use the widgets made above them,
// so the widgets have to come first.
GitSettingsView::GitSettingsView(settings::WidgetSettingsStore& store, std::function<void()> foldersChanged,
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
    auto* rows = new QWidget(folders);
    // This layout holds one widget per watched folder and nothing else. rebuildFolders() empties
    // and refills it, and folderRowTexts() reads it.
    m_folderRows = new QVBoxLayout(rows);
    m_folderRows->setContentsMargins(0, 0, 0, 0);
    addRow(folders, rows);
    auto* addRowWidget = new QWidget(folders);
    auto* addLayout = new QHBoxLayout(addRowWidget);
    addLayout->setContentsMargins(0, 0, 0, 0);
    m_newFolder = new QLineEdit(addRowWidget);
    m_newFolder->setObjectName(QStringLiteral("newFolderPath"));
    m_newFolder->setPlaceholderText(QStringLiteral("e.g. /home/name/Projects"));
    m_add = new QPushButton(QStringLiteral("Add"), addRowWidget);
    m_add->setObjectName(QStringLiteral("addFolderButton"));
    // No textChanged arrives for a field that starts empty, so Add has to be disabled here.
    m_add->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), addRowWidget);
    browse->setObjectName(QStringLiteral("browseFolderButton"));
    addLayout->addWidget(m_newFolder, 1);
    addLayout->addWidget(m_add);
    addLayout->addWidget(browse);
    addRow(folders, addRowWidget);
    layout->addWidget(folders);
    // Applies the same trimming as addTypedFolder(), so Add is enabled exactly when a click would
    // get past that method's empty check.
    connect(m_newFolder, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &GitSettingsView::addTypedFolder);
    connect(browse, &QPushButton::clicked, this, &GitSettingsView::browseForFolder);

    // The Git app.
    QGroupBox* tool = makeSection(QStringLiteral("Git tool"), this);
    // Turning this off also disables Choose and Clear, through the gitUsesToolChanged connection
    // to refreshApp().
    addRow(tool, makeToggle(QStringLiteral("Use a Git app"), &m_store, "gitUsesTool", tool));
    auto* appRow = new QWidget(tool);
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(10);
    m_appName = new QLabel(appRow);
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
    connect(m_chooseApp, &QPushButton::clicked, this, &GitSettingsView::chooseGitApp);
    connect(m_clearApp, &QPushButton::clicked, this, &GitSettingsView::clearGitApp);

    // Credentials.
    QGroupBox* credentials = makeSection(QStringLiteral("Push/Pull Credentials (HTTPS)"), this);
    addRow(credentials, makeCaption(QStringLiteral("For push/pull to work with GitHub over HTTPS, add your username "
                                                   "and Personal Access Token."),
                                    credentials));
    m_username = makeBoundField(QStringLiteral("GitHub username"), &m_store, "gitUsername", credentials);
    addRow(credentials, m_username);
    // Committing when editing ends avoids writing each partly typed token to the keyring; the user
    // name above is stored on each edit.
    m_token = makeBoundField(QStringLiteral("Personal Access Token"), &m_store, "gitToken", credentials,
                             /*commitWhenEditingEnds=*/true);
    m_token->setEchoMode(QLineEdit::Password);
    addRow(credentials, m_token);
    // A starting text that showSecretNote() overwrites before the constructor is done.
    m_secretNote = makeCaption(QStringLiteral("No secret service is running: the token is kept for this session only."),
                               credentials);
    m_secretNote->setObjectName(QStringLiteral("secretStorageNote"));
    addRow(credentials, m_secretNote);
    layout->addWidget(credentials);

    QGroupBox* display = makeSection(QStringLiteral("Display"), this);
    addRow(display, makeToggle(QStringLiteral("Show current branch"), &m_store, "gitShowBranch", display));
    addRow(display, makeToggle(QStringLiteral("Show ahead/behind"), &m_store, "gitShowAheadBehind", display));
    addRow(display, makeToggle(QStringLiteral("Show changed file count"), &m_store, "gitShowChangedCount", display));
    layout->addWidget(display);

    QGroupBox* actions = makeSection(QStringLiteral("Actions"), this);
    addRow(actions, makeToggle(QStringLiteral("Stage files"), &m_store, "gitStage", actions));
    addRow(actions, makeToggle(QStringLiteral("Commit"), &m_store, "gitCommit", actions));
    addRow(actions, makeToggle(QStringLiteral("Tap ahead/behind to push/pull"), &m_store, "gitPushPull", actions));
    layout->addWidget(actions);
    layout->addStretch(1);

    using Store = settings::WidgetSettingsStore;
    // Drawing from the store's signals means that changes made elsewhere appear here too, and that
    // the methods below need not redraw anything after a write.
    connect(&m_store, &Store::gitWatchedFolderBookmarksChanged, this, &GitSettingsView::rebuildFolders);
    connect(&m_store, &Store::gitUsesToolChanged, this, &GitSettingsView::refreshApp);
    connect(&m_store, &Store::gitToolAppPathChanged, this, &GitSettingsView::refreshApp);
    // Sets the wording and the visibility together; the note is hidden as long as secret storage
    // is available.
    auto showSecretNote = [this] {
        m_secretNote->setText(m_store.secretStorageNotice(QStringLiteral("the token")));
        m_secretNote->setVisible(!m_store.isSecretStorageAvailable());
    };
    connect(&m_store, &Store::secretStorageAvailableChanged, this, showSecretNote);
    // The signals announce later changes, so the present state is drawn once by hand.
    showSecretNote();
    rebuildFolders();
    refreshApp();
}

// Reads each path from the label's tooltip, because the label's own text may be elided. It walks
// the layout, not the child widgets, so old rows still waiting for deletion aren't counted.
QStringList GitSettingsView::folderRowTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_folderRows->count(); ++i) {
        if (QWidget* row = m_folderRows->itemAt(i)->widget()) {
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("folderPath")))
                texts.append(label->toolTip());
        }
    }
    return texts;
}

// Throws away the rows and builds one per stored path, so that the position held by each Remove
// button is right for the list just read.
void GitSettingsView::rebuildFolders()
{
    // takeAt() hands over the layout item but not the widget in it, so the two are freed
    // separately.
    while (QLayoutItem* item = m_folderRows->takeAt(0)) {
        // The rebuild can run inside the click of a Remove button in one of these rows, by way of
        // removeFolder() and the store's signal. Deleting the row at once would destroy the button
        // while it is still emitting, so deletion waits for the event loop.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QStringList paths = m_store.gitWatchedFolderPaths();
    for (int position = 0; position < paths.size(); ++position) {
        // The row is created without a parent; addWidget() below gives it the parent of the
        // layout, which then owns it.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(row);
        label->setObjectName(QStringLiteral("folderPath"));
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // The tooltip keeps the whole path, both for the user and for folderRowTexts().
        label->setToolTip(paths[position]);
        // The fixed font must be set before this, because the width is measured with the label's
        // own metrics. A path wider than 380 pixels loses its middle; a shorter one is left whole.
        label->setText(label->fontMetrics().elidedText(paths[position], Qt::ElideMiddle, 380));
        label->setTextFormat(Qt::PlainText);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeFolderButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove"));
        // Drawn for the screen's pixel ratio at the time of the rebuild, so the icon is sharp on a
        // scaled display.
        remove->setIcon(QIcon(platform::symbolPixmap(QStringLiteral("minus.circle.fill"), 16, QColor(220, 53, 47),
                                                     devicePixelRatioF())));
        // The position is captured by value. It goes stale once the stored list changes, and the
        // rebuild that follows replaces the button along with it.
        connect(remove, &QToolButton::clicked, this, [this, position] { removeFolder(position); });
        layout->addWidget(label, 1);
        layout->addWidget(remove);
        m_folderRows->addWidget(row);
    }
}

// Shows a name just for a path that is not blank and whose file exists; otherwise the label reads
// "No app selected" in a fainter colour.
void GitSettingsView::refreshApp()
{
    const std::optional<QString> stored = m_store.gitToolAppPath();
    const QString trimmed = stored.value_or(QString()).trimmed();
    const bool exists = !trimmed.isEmpty() && QFileInfo::exists(trimmed);
    m_appName->setText(exists ? gitToolAppDisplayName(trimmed) : QStringLiteral("No app selected"));
    QPalette palette = m_appName->palette();
    // Starts from the application's colour, not the label's present one, so the 0.6 opacity from a
    // missing app doesn't linger once an app is chosen.
    QColor color = QApplication::palette().color(QPalette::WindowText);
    if (!exists)
        color.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, color);
    m_appName->setPalette(palette);
    const bool uses = m_store.gitUsesTool();
    m_chooseApp->setEnabled(uses);
    // Depends on the stored text and not on the file: a path to an app that has since been removed
    // shows as "No app selected" but can still be cleared.
    m_clearApp->setEnabled(uses && stored && !stored->isEmpty());
}

// Does nothing for a path already in the list or one that yields no bookmark. The comparison is by
// exact text, so the path should arrive already normalised.
void GitSettingsView::addFolder(const QString& path)
{
    if (m_store.gitWatchedFolderPaths().contains(path))
        return;
    const auto bookmark = platform::Bookmarks::createFromPath(path);
    if (!bookmark)
        return;
    QByteArrayList bookmarks = m_store.gitWatchedFolderBookmarks();
    bookmarks.append(*bookmark);
    // Writing comes before the callback, so that whoever it informs reads the list with the new
    // folder in it.
    m_store.setGitWatchedFolderBookmarks(bookmarks);
    if (m_foldersChanged)
        m_foldersChanged();
}

// For a home folder of /home/name, "work/src" becomes "/home/name/work/src". "/data/app/.git" is
// added as "/data/app", and "/data/app.git" as "/data".
void GitSettingsView::addTypedFolder()
{
    const QString typed = m_newFolder->text().trimmed();
    if (typed.isEmpty())
        return;
    // A path that names neither the root nor the home folder is taken from the home folder.
    QString path = typed.startsWith(u'/') || typed.startsWith(u'~') ? typed : QDir::homePath() + u'/' + typed;
    path = standardizedPath(path);
    const QFileInfo info(path);
    // A typed ".git" folder, or a folder named like a bare repository, stands for the folder holding it.
    if (info.suffix() == QStringLiteral("git") || info.fileName() == QStringLiteral(".git"))
        path = info.path();
    addFolder(path);
    // Emptying the field emits textChanged, and that disables Add.
    m_newFolder->clear();
}

void GitSettingsView::browseForFolder()
{
    const QString chosen = m_askForFolder(this);
    // Normalises what the chooser returned, so "/data/app/" turns into "/data/app" before it is
    // compared with the stored paths.
    if (!chosen.isEmpty())
        addFolder(QDir::cleanPath(chosen));
}

// An index outside the bookmark list is ignored without a write or a callback: with two bookmarks,
// 0 and 1 are valid and 2 is not.
void GitSettingsView::removeFolder(int position)
{
    QByteArrayList bookmarks = m_store.gitWatchedFolderBookmarks();
    if (position < 0 || position >= bookmarks.size())
        return;
    bookmarks.removeAt(position);
    m_store.setGitWatchedFolderBookmarks(bookmarks);
    if (m_foldersChanged)
        m_foldersChanged();
}

// An empty answer means the dialog was cancelled, and the stored app stays. After a choice,
// gitToolAppPathChanged brings refreshApp() to update the label.
void GitSettingsView::chooseGitApp()
{
    const QString chosen = m_askForApp(this);
    if (!chosen.isEmpty())
        m_store.setGitToolAppPath(chosen);
}

// Hands the store nullopt, meaning no app, instead of an empty path.
void GitSettingsView::clearGitApp()
{
    m_store.setGitToolAppPath(std::nullopt);
}

} // namespace tessarine::widgets::git
