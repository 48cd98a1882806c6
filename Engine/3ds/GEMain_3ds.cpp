extern "C" void nninitStartUp() {}
void nnMain() {}
