// Host entry of the game binary.
extern "C" void nninitStartUp();
void nnMain();

int main()
{
    nninitStartUp();
    nnMain();
    return 0;
}
