// Decides which drags and drops an album takes, reading the mime data afresh at each stage.
// Entering needs at least one URL, moving asks takesPhotos, and a drop hands its URLs to
// addPhotos. The event filter judges by text instead, and a true result keeps the event from the
// watched object.
void AlbumDrop::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty())
        event->acceptProposedAction();
}

void AlbumDrop::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesPhotos(event->mimeData()))
        event->acceptProposedAction();
}

void AlbumDrop::dropEvent(QDropEvent* event)
{
    addPhotos(event->mimeData()->urls());
}

bool AlbumDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves both
        // cases.
        return !static_cast<QDropEvent*>(event)->mimeData()->text().isEmpty();
    case QEvent::Drop:
        return take(static_cast<QDropEvent*>(event)->mimeData()->text());
    default:
        return false;
    }
}

void AlbumDrop::readAhead()
{
    readSelection(display, {}, limits, QByteArrayLiteral("XdndSelection"));
}
