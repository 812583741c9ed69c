// Opens files through Qt, POSIX, C++ streams, C and Poppler in turn, and returns nullopt on each
// path, early when the QFile cannot be opened.
std::optional<QImage> preview(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::ifstream stream(path.toStdString());
    FILE* raw = fopen(name, "r");
    auto document = Poppler::Document::load(path);
    auto checked = Poppler::Document::load(&file);
    // A QBuffer writes to memory, so opening it touches no file.
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    // file.open(QIODevice::ReadOnly) in a comment is no read
    const QString text = QStringLiteral("fopen(name) in a message");
    return std::nullopt;
}
