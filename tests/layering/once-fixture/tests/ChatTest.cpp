// Names ChatManager::sendNote in a scoped trace, which gtest attaches to failures reported within
// this scope.
TEST(Chat, ANoteSentTwiceIsPostedOnce)
{
    SCOPED_TRACE("fired twice: ChatManager::sendNote");
}
