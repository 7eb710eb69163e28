// A DLL with nothing in it but the artwork resources, built as Quorvane.dll links them, so the
// resource test reads exactly what the resource compiler put into a module.
extern "C" __declspec(dllexport) int quorvaneResourceProbe() {
    return 1;
}
