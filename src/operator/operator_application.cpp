#include "operator/operator_module.h"

#include <new>

namespace levrano {

IntfPtr<IOperatorApplication>& OperatorApplication() {
    // Never destroyed: the library's detach releases it, and at process exit that may come after
    // the static destructors. It lives in the library's own storage, not on the heap, so an
    // unload leaves no block behind.
    using Holder = IntfPtr<IOperatorApplication>;
    alignas(Holder) static unsigned char storage[sizeof(Holder)];
    static Holder* const application = new (storage) Holder;
    return *application;
}

}  // namespace levrano
