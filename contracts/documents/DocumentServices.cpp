#include "DocumentServices.h"

namespace erp::contracts::documents {

namespace {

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

namespace {

// A unit's counter; only the thread that loads the module moves it.
struct UnitGuard
{
    int counter = 0;

    void enter(void (*registerUnit)(const erp::contracts::ServiceNamespaces &,
                                    erp::soap::InvokableRegistry &,
                                    erp::soap::RemotableTypeRegistry &))
    {
        if (counter-- == 0)
            registerUnit({},
                         erp::soap::InvokableRegistry::instance(),
                         erp::soap::RemotableTypeRegistry::instance());
    }
};

UnitGuard nfeGuard;
UnitGuard cteGuard;
UnitGuard mdfeGuard;

} // namespace

// clang-format off
void erp::contracts::nfe::initialization() { nfeGuard.enter(&documents::registerNFe); }
void erp::contracts::nfe::finalization() { ++nfeGuard.counter; }
int erp::contracts::nfe::initializationCount() { return nfeGuard.counter; }
void erp::contracts::cte::initialization() { cteGuard.enter(&documents::registerCTe); }
void erp::contracts::cte::finalization() { ++cteGuard.counter; }
int erp::contracts::cte::initializationCount() { return cteGuard.counter; }
void erp::contracts::mdfe::initialization() { mdfeGuard.enter(&documents::registerMDFe); }
void erp::contracts::mdfe::finalization() { ++mdfeGuard.counter; }
int erp::contracts::mdfe::initializationCount() { return mdfeGuard.counter; }
// clang-format on
