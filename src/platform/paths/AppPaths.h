#pragma once

#include <QString>

#include <optional>

namespace tessarine::platform {

// Where the program keeps its files. Every call reads the environment again, so a test that points
// HOME and the XDG variables at a temporary folder sees its own folders.
class AppPaths {
public:
    // The application id: the name of the program's folders, the secret-store service and the prefix
    // of its logging categories.
    static QString appId();

    // $XDG_CONFIG_HOME/vantorel.Tessarine (default ~/.config/...): the preferences file lives here.
    static QString configDir();
    static QString preferencesFile();
    // $XDG_DATA_HOME/vantorel.Tessarine (default ~/.local/share/...): what the original kept in
    // Application Support.
    static QString appSupportDir();
    // $XDG_CACHE_HOME/vantorel.Tessarine (default ~/.cache/...).
    static QString cachesDir();

    // A folder only this user can enter (mode 0700), created on demand and checked on every call:
    // $XDG_RUNTIME_DIR/vantorel.Tessarine when the runtime folder is set and sound, else a "tmp" folder
    // inside cachesDir(). Never a guessable name in a shared folder. None when it cannot be made safe.
    static std::optional<QString> privateTempDir();

    // Whether path is a real directory (not a symlink) owned by this user that nobody else can enter.
    static bool isPrivateDirectory(const QString& path);
    // Creates path (and missing parents) and makes the last folder 0700; false when it is not then a
    // private directory.
    static bool ensurePrivateDirectory(const QString& path);

    // The folder of the running executable (for finding tessarine-askpass next to tessarine).
    static QString executableDir();
    // The executable `name` in executableDir() when it exists there and can be run.
    static std::optional<QString> siblingExecutable(const QString& name);
    // The file `name` in the folder of the program's own libraries, for the ones it loads only when
    // first needed (the network library, the PDF one).
    static QByteArray kitLibrary(const char* name);
};

} // namespace tessarine::platform
