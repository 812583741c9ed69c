// Holds both strip objects as locals of main, so they are destroyed in reverse order when it
// returns.
int main()
{
    const strip::OutsideDrops outsideDrops;
    const strip::TextInputBounds textInputBounds;
}
