// Known shapes for the row-list check: each loop that makes a widget per item of the user's list is
// named; fixed lists, cut lists and rows of a model are not.
void HiddenList::showHiddenList()
{
    clearLayout(m_hiddenLayout);
    for (const QString& emoji : hiddenFromWidget.get(m_store)) {
        auto* row = new QWidget(m_hiddenList);
        auto* label = new QLabel(emoji, row);
        m_hiddenLayout->addWidget(row);
    }
}

void Chips::rebuild()
{
    for (const FocusGroup& group : groups)
        m_chipLayout->addWidget(new QPushButton(group.name, m_chips));
    int i = 0;
    while (i < m_items.size()) {
        m_grid->addWidget(makeItemTile(m_items[i]), i, 0);
        ++i;
    }
}

void Bounded::build()
{
    for (const auto& [label, shown] : {std::pair{"Documents", 1}, std::pair{"Downloads", 2}})
        addRow(section, new QCheckBox(label, section));
    for (QuickSettingType type : kAllQuickSettingTypes) {
        layout->addWidget(new QToolButton(this));
    }
    for (const Note& note : notes.mid(0, maxNotes)) {
        layout->addWidget(new NoteRow(note, this));
    }
    for (qsizetype i = 0; i < files.size() && i < limit; ++i)
        layout->addWidget(new FileTile(files[i], this));
}

void Modelled::show()
{
    QList<TextRow> rows;
    for (const QString& path : paths)
        rows.append(TextRow{path, path, path});
    m_list->setRows(rows);
    // A loop that makes widgets it never lays out is no list.
    for (const QString& name : names)
        delete new QLabel(name);
}

void Cut::finish(qsizetype hidden)
{
    m_more->setText(QStringLiteral("and %L1 more").arg(hidden));
    // A comment may say "and %1 more" without being named.
    m_note->setText(QStringLiteral("%1 more calendar files were left out.").arg(hidden));
}
