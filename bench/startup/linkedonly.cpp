// The part of the start-up that no command can cut: a program that only links
// the host's core library (and so the Qt libraries it links), and does nothing.
int main()
{
    return 0;
}
