#pragma once

namespace erp::module {

/// Registers the SOAP contracts with the runtime, each unit through its own guarded
/// initialization, in the module's order. Invokes no operation; a second run registers nothing.
void registerSoapContracts();

} // namespace erp::module
