// Opens path read-only with O_NONBLOCK, so a FIFO cannot stall the open, and releases the
// descriptor to the caller.
std::expected<int, FileReadError> openRegularDescriptor(const QString& path, qint64 maxBytes, qint64* size)
{
    UniqueDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return fd.release();
}
