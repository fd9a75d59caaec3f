// The module's only exported symbol, and the library's attach and detach hooks; everything else
// in the library is hidden. Only the shared library links this file.
#include <cxxabi.h>

#include "entry/levrano.h"
#include "entry/load_setup.h"
#include "host/module.h"

extern "C" void LoadModule(levrano::IInterface** module, const char* path, levrano::IInterface* host,
                           levrano::ILoadObserver* observer) {
    levrano::LoadModuleImpl(module, path, host, observer);
}

// This library's own handle for exit registrations, made by the C runtime's start files.
extern "C" void* __dso_handle;

namespace {

void OnDetach(void*) { levrano::DetachLibrary(); }

// The detach is registered for this library, after the attach: it runs when the host's dlclose
// unloads the library, or at process exit if the library is still loaded then, and either way
// before the static objects that the attach made are destroyed (and after those made later). A
// destructor function would run after every static object at exit. The attach itself runs
// before the dynamic initialisation of the library's other files; their state lives in
// function-local statics, so nothing here depends on that order.
__attribute__((constructor)) void OnAttach() {
    levrano::AttachLibrary();
    abi::__cxa_atexit(OnDetach, nullptr, &__dso_handle);
}

}  // namespace
