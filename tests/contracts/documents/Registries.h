#pragma once

#include "DocumentServices.h"

namespace erp::contracts::test {

/// Registries of their own holding what the module registers for the load, NF-e, CT-e and MDF-e
/// services, in that order, with the default namespaces.
struct DocumentRegistries
{
    DocumentRegistries()
    {
        registerTypes(LoadServiceRegistrations(), {}, types);
        documents::registerNFe({}, interfaces, types);
        documents::registerCTe({}, interfaces, types);
        documents::registerMDFe({}, interfaces, types);
    }

    soap::InvokableRegistry interfaces;
    soap::RemotableTypeRegistry types;
};

} // namespace erp::contracts::test
