#pragma once

namespace erp::module {

/// Registers the SOAP contracts with the runtime, each unit through its own guarded
/// initialization, in the module's order. Invokes no operation; a second run registers nothing.
void registerSoapContracts();
/// Runs the units' finalizations, in the reverse order. They only move the units' counters back:
/// nothing is unregistered.
void finalizeSoapContracts();

} // namespace erp::module
