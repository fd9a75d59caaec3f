// The module's typed cast of an interface reference: a missing interface is the run-time error
// of a failed cast, raised as the module's Exception (hosts never see it; they use Query).
#pragma once

#include "common/exception.h"
#include "host/intf_ptr.h"

namespace levrano {

template <typename U, typename T>
IntfPtr<U> Cast(const IntfPtr<T>& from) {
    IntfPtr<U> to = from.template Query<U>();
    if (!to) throw Exception("Interface not supported");
    return to;
}

}  // namespace levrano
