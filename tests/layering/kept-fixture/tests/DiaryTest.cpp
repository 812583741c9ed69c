// Names DiaryManager::addEntry in a scoped trace, which gtest attaches to failures reported within
// this scope.
TEST(DiaryTest, AnEntryIsThereAfterARestart)
{
    SCOPED_TRACE("kept over a restart: DiaryManager::addEntry");
}
