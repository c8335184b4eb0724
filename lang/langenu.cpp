#include <cstring>

// Placeholder until the text table lands.
extern "C" __attribute__((visibility("default"))) const char* GetInterfaceString(const char* key) {
    return key == nullptr ? nullptr : nullptr;
}
