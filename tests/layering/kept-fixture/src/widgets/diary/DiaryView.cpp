// Adds the field's text before removing entry 0, then refreshes and reads the entries.
void DiaryView::clicked(DiaryManager& manager)
{
    manager.addEntry(m_field->text());
    manager.removeEntry(0);
    manager.refresh();
    manager.entries();
}
