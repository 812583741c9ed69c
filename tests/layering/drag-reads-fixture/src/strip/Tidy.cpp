// Accepts the proposed action of a drag that offers either a URI list or text.
void Tidy::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")) || event->mimeData()->hasText())
        event->acceptProposedAction();
}
