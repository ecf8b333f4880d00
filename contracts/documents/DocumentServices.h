#pragma once

// The NF-e, CT-e and MDF-e contract units: each registers its interface and operations, then every
// type they carry in the unit's own order, once, while the module loads. Types the load service
// (or an earlier unit) registered keep that first registration.

#include "ICTe.h"
#include "IMDFe.h"
#include "INFe.h"

namespace erp::contracts::documents {

/// What a unit's first initialization does, into the given registries: `INFe` with its
/// operations, then its three type-registration procedures.
void registerNFe(const ServiceNamespaces &namespaces = {},
                 soap::InvokableRegistry &interfaces = soap::InvokableRegistry::instance(),
                 soap::RemotableTypeRegistry &types = soap::RemotableTypeRegistry::instance());
/// `ICTe` with its operations, then its four type-registration steps.
void registerCTe(const ServiceNamespaces &namespaces = {},
                 soap::InvokableRegistry &interfaces = soap::InvokableRegistry::instance(),
                 soap::RemotableTypeRegistry &types = soap::RemotableTypeRegistry::instance());
/// `IMDFe` with its operations, then its types inline.
void registerMDFe(const ServiceNamespaces &namespaces = {},
                  soap::InvokableRegistry &interfaces = soap::InvokableRegistry::instance(),
                  soap::RemotableTypeRegistry &types = soap::RemotableTypeRegistry::instance());

} // namespace erp::contracts::documents

// Each unit's initialization counts its counter down and registers only when it stood at 0; its
// finalization counts it back up and unregisters nothing.
namespace erp::contracts::nfe {
void initialization();
void finalization();
int initializationCount();
} // namespace erp::contracts::nfe

namespace erp::contracts::cte {
void initialization();
void finalization();
int initializationCount();
} // namespace erp::contracts::cte

namespace erp::contracts::mdfe {
void initialization();
void finalization();
int initializationCount();
} // namespace erp::contracts::mdfe
