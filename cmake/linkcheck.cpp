// Links one layer's archive whole against the layers below it: the link
// fails when the layer calls into a layer above.
int main()
{
    return 0;
}
