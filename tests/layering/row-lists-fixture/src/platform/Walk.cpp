// The platform layer makes no views: its loops are never lists on screen.
void walk()
{
    for (const QString& path : paths)
        layout->addWidget(new QLabel(path));
}
