#pragma once

#include <string>

namespace platform {

// Opens the shared library called name (a soname such as "libsystemd.so.0") with every symbol
// bound at once. Answers its handle, or nullptr with error set to "cannot load what: " and
// the loader's reason. Thread-safe.
void* OpenSharedLibrary(const char* name, const char* what, std::string& error);

// Closes a library that OpenSharedLibrary opened.
void CloseSharedLibrary(void* library);

// The address of symbol in library, or nullptr with error set to "cannot use name: it has no
// symbol", name being the library's.
void* FindSymbol(void* library, const char* name, const char* symbol, std::string& error);

// Sets function to library's symbol; false, with error set as FindSymbol sets it and function
// untouched, when the library lacks it.
template <typename Function>
bool FindFunction(void* library, const char* name, const char* symbol, Function& function,
                  std::string& error) {
    void* const address = FindSymbol(library, name, symbol, error);
    if (address == nullptr) {
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

// Opens the library called name and fills functions with findAll, which answers whether the
// library has them all. On failure functions is emptied, error says why and the library is
// closed again; once loaded, it stays for the rest of the process.
template <typename Functions>
void LoadFunctions(const char* name, const char* what,
                   bool (*findAll)(void* library, const char* name, Functions& functions,
                                   std::string& error),
                   Functions& functions, std::string& error) {
    void* const library = OpenSharedLibrary(name, what, error);
    if (library != nullptr && !findAll(library, name, functions, error)) {
        functions = {};
        CloseSharedLibrary(library);
    }
}

} // namespace platform
