/*
 * Registers three document contracts, each as one interface description plus one list of type
 * registrations. The public register functions differ only in the tables they hand to
 * registerUnit, and they register on every call. The once-only rule lives in the initialization
 * functions, which ask the unit's counter first and then use the default namespaces and the shared
 * registries.
 */
#include "DocumentServices.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::documents {

namespace {

// The interface and its operations go into one registry and the types into another. Both steps
// take their namespaces from the same object, so parameter texts and type entries agree on the
// data-contract URIs.
void registerUnit(const InterfaceDescription &interface,
                  std::span<const TypeRegistration> typeRegistrations,
                  const ServiceNamespaces &namespaces,
                  soap::InvokableRegistry &interfaces,
                  soap::RemotableTypeRegistry &types)
{
    registerInterface(interface, namespaces, interfaces);
    registerTypes(typeRegistrations, namespaces.types, types);
}

} // namespace

void registerNFe(const ServiceNamespaces &namespaces,
                 soap::InvokableRegistry &interfaces,
                 soap::RemotableTypeRegistry &types)
{
    registerUnit(INFeInterface(), INFeTypeRegistrations(), namespaces, interfaces, types);
}

void registerCTe(const ServiceNamespaces &namespaces,
                 soap::InvokableRegistry &interfaces,
                 soap::RemotableTypeRegistry &types)
{
    registerUnit(ICTeInterface(), ICTeTypeRegistrations(), namespaces, interfaces, types);
}

void registerMDFe(const ServiceNamespaces &namespaces,
                  soap::InvokableRegistry &interfaces,
                  soap::RemotableTypeRegistry &types)
{
    registerUnit(IMDFeInterface(), IMDFeTypeRegistrations(), namespaces, interfaces, types);
}

} // namespace erp::contracts::documents

namespace erp::contracts {

namespace {

// One counter per unit, so initializing one contract does not keep another from registering.
soap::UnitCounter nfeCounter;
soap::UnitCounter cteCounter;
soap::UnitCounter mdfeCounter;

} // namespace

// clang-format off
void nfe::initialization() { if (nfeCounter.enter()) documents::registerNFe(); }
void nfe::finalization() { nfeCounter.leave(); }
int nfe::initializationCount() { return nfeCounter.value(); }
void cte::initialization() { if (cteCounter.enter()) documents::registerCTe(); }
void cte::finalization() { cteCounter.leave(); }
int cte::initializationCount() { return cteCounter.value(); }
void mdfe::initialization() { if (mdfeCounter.enter()) documents::registerMDFe(); }
void mdfe::finalization() { mdfeCounter.leave(); }
int mdfe::initializationCount() { return mdfeCounter.value(); }
// clang-format on

} // namespace erp::contracts
